// What the Modbus poller is asked to read, which readings a failed block read turns old, and the
// connection cards as their running links present them to the command routing.
#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "comm/modbus/modbus_master.h"
#include "comm/modbus/modbus_slave.h"
#include "core/document/project.h"
#include "runtime/modbus_poller.h"
#include "runtime/runtime_context.h"
#include "tests/runtime/recording_widget.h"
#include "tests/support/json_text.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::RecordingWidget;
using Status = HmiWidget::BindingStatus;

namespace {

// Qt Test cases drive a real RuntimeContext and compare what it reports. A small project of cards
// and points configures the context, widgets or plain objects then join as owners, and
// modbusNeeds() is asked again after each change, its answer flattened to text so that order,
// owner id and polled flag are checked together. The block read cases use TCP links over loopback:
// first the matching rule alone, row by row, then the whole path from a refused read to the point,
// the widget and the announcement. The last case compares the stored connection cards with what
// activeModbusCards() makes of them while links are connected. The context is declared before its
// widgets, owners and links, so it outlives them and sees them go.
QJsonObject needsCard(const QString &id, const QJsonObject &properties = {{"defaultParser", "modbus_tcp"}})
{
    return QJsonObject{{"id", id}, {"type", "TcpConfigCard"}, {"properties", properties}};
}

// A context configured with the cards and the points, not yet active.
struct NeedsRun {
    RuntimeContext context;
    // By default there is one TCP card "tcp1" and no points, which is enough for the curve cases,
    // as they bring their needs themselves.
    explicit NeedsRun(const QJsonArray &cards = {needsCard("tcp1")}, const QByteArray &pointsJson = "[]")
    {
        Project project;
        project.widgets = cards;
        // JSON text that does not parse gives an empty array here, so a typing error in a test's
        // points shows up as missing points and not as a parse failure.
        project.logic = QJsonObject{{"points", QJsonDocument::fromJson(pointsJson).array()}};
        context.configureData(project);
    }
    // Registers the widget and its binding, as a build does.
    void bind(RecordingWidget &widget, const QString &id, const QByteArray &bindingJson)
    {
        // The widget is registered before its binding is added, under the same id; that id is what
        // later links the binding's need to the widget's visibility.
        context.registerWidget(id, &widget);
        const auto entry = BindingEntry::fromWidget(QJsonObject{
            {"id", id}, {"type", widget.typeName()}, {"properties", widget.properties()},
            {"binding", objectFromJson(bindingJson)}});
        // A refused binding records the failure and leaves only this helper, before addBinding();
        // the calling test function runs on without the binding.
        QVERIFY(entry);
        context.addBinding(*entry);
    }
};

// Builds a curve need for holding register area "hr" of slave 1. An owner id is left unset,
// because the context fills it in.
ModbusNeed needAt(int address, int periodMs = 0)
{
    ModbusNeed need;
    need.slave = 1;
    need.area = "hr";
    need.address = address;
    need.periodMs = periodMs;
    // Set to false on purpose of contrast: the curve cases expect the polled flag 1, so the flag
    // they see must come from the context and not from the need handed in.
    need.visible = false;
    return need;
}

// Addresses with owner ids and the polled flag, in order: "owner:address:polled".
QStringList needsText(const QList<ModbusNeed> &needs)
{
    // The flag prints as 1 or 0, and a need without an owner id starts with the colon: ":4:1" is
    // address 4, no owner, polled.
    QStringList texts;
    for (const ModbusNeed &need : needs)
        texts.append(QStringLiteral("%1:%2:%3").arg(need.widgetId).arg(need.address).arg(need.visible));
    return texts;
}

// How the reading's source differs from the connected link's own: Stream leaves it alone, NoStream
// sets the stream id to 0, OtherLink changes the link id, and UnknownStream takes a fresh stream
// id that the link never used.
enum class NeedsSource { Stream, NoStream, OtherLink, UnknownStream };
// Which endpoint the failed block names: Any passes an empty string, Own the address the link is
// connected to, Other a different port on the same host.
enum class NeedsEndpoint { Any, Own, Other };

} // namespace

// The data table carries both enums through Qt's meta-type system. The macro specialises a Qt
// template, so it has to stand outside the anonymous namespace.
Q_DECLARE_METATYPE(NeedsSource)
Q_DECLARE_METATYPE(NeedsEndpoint)

class TestReadNeeds : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void bindingNeedsArePolledWhileTheirWidgetIsShown()
    {
        // The point reads address 4, the same as widget "a" below; both needs are listed, as the
        // context does not merge them.
        NeedsRun run({needsCard("tcp1")},
                     R"([{"name": "p", "binding": {"parseMode": "Modbus", "sourceCardId": "tcp1", "mbRegIndex": 4}}])");
        RecordingWidget shown("NumericDisplay");
        RecordingWidget hidden("NumericDisplay");
        auto gone = std::make_unique<RecordingWidget>("NumericDisplay");
        RecordingWidget writer("NumericDisplay");
        run.bind(shown, "a", R"({"parseMode": "Modbus", "sourceCardId": "tcp1", "mbRegIndex": 4})");
        run.bind(hidden, "b", R"({"parseMode": "Modbus", "sourceCardId": "tcp1", "mbRegIndex": 6})");
        run.bind(*gone, "c", R"({"parseMode": "Modbus", "sourceCardId": "tcp1", "mbRegIndex": 8})");
        run.bind(writer, "d", R"({"parseMode": "Modbus", "sourceCardId": "tcp1", "mbRegIndex": 9, "mbAccess": "W"})");
        shown.show();
        // Destroyed after its binding was added: the binding stays and its need is still listed,
        // but with the flag 0, like that of a hidden widget.
        gone.reset();

        const QList<ModbusNeed> needs = run.context.modbusNeeds();
        // The point comes first, without an owner and always polled, then the widget bindings in
        // the order they were bound. The write-only binding "d" at address 9 yields no need at
        // all.
        QCOMPARE(needsText(needs), (QStringList{":4:1", "a:4:1", "b:6:0", "c:8:0"}));
        QCOMPARE(needs.first().route, (DataRoute{"tcp1", ""}));
        // The binding names no area, so this is the default that a Modbus binding falls back to.
        QCOMPARE(needs.first().area, QString("hr"));

        // Built anew on every call: hiding the widget takes effect at the next poll cycle.
        shown.hide();
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{":4:1", "a:4:0", "b:6:0", "c:8:0"}));

        // A widget registered later under a bound id takes its binding's need over, until it goes.
        auto replacement = std::make_unique<RecordingWidget>("NumericDisplay");
        replacement->show();
        run.context.registerWidget("b", replacement.get());
        // Only the flag of "b" turns from 0 to 1. Address 6 and the place in the list come from
        // the binding, which the second registration leaves alone.
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{":4:1", "a:4:0", "b:6:1", "c:8:0"}));
        replacement.reset();
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{":4:1", "a:4:0", "b:6:0", "c:8:0"}));
    }

    void curveNeedsKeepOnePairPerOwnerInRegistrationOrder()
    {
        NeedsRun run;
        QObject first;
        QObject second;
        QObject never;
        run.context.setCurveNeeds(&first, {needAt(10)});
        run.context.setCurveNeeds(&second, {needAt(20), needAt(21)});
        // Setting needs again replaces the owner's earlier list and moves the owner to the end:
        // address 10 is gone, and 11 now follows 20 and 21 of the second owner.
        run.context.setCurveNeeds(&first, {needAt(11)});
        // Owners that are no registered widgets are polled with an empty owner id, and always.
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{":20:1", ":21:1", ":11:1"}));

        // An empty list from an owner that had no needs must leave no trace, neither an entry nor
        // a change of order.
        run.context.setCurveNeeds(&never, {});
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{":20:1", ":21:1", ":11:1"}));
        // For an owner with needs, the empty list is the way to withdraw them.
        run.context.setCurveNeeds(&first, {});
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{":20:1", ":21:1"}));
        // A null owner is ignored, so address 99 never reaches the list.
        run.context.setCurveNeeds(nullptr, {needAt(99)});
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{":20:1", ":21:1"}));
    }

    void curveNeedsCarryTheOwnersWidgetId()
    {
        NeedsRun run;
        RecordingWidget chart("NumericDisplay");
        RecordingWidget other("NumericDisplay");
        run.context.registerWidget("chart1", &chart);
        run.context.setCurveNeeds(&chart, {needAt(30, 250)});
        const QList<ModbusNeed> needs = run.context.modbusNeeds();
        // The chart is never shown and its need was built with visible false, yet the flag is 1:
        // curve needs are polled whether or not their widget is on screen.
        QCOMPARE(needsText(needs), QStringList{"chart1:30:1"});
        QCOMPARE(needs.first().periodMs, 250);

        // The same chart under a second id, which another widget then takes over: the chart is
        // still found under its first id.
        run.context.registerWidget("chart2", &chart);
        run.context.registerWidget("chart2", &other);
        QCOMPARE(needsText(run.context.modbusNeeds()), QStringList{"chart1:30:1"});
        // Now both ids belong to the other widget. The chart's need survives and stays polled, but
        // has no owner id left to carry.
        run.context.registerWidget("chart1", &other);
        QCOMPARE(needsText(run.context.modbusNeeds()), QStringList{":30:1"});
    }

    void anOwnersIdPropertyChangedBetweenTwoAsksIsSeen()
    {
        NeedsRun run;
        RecordingWidget chart("NumericDisplay");
        run.context.registerWidget("chart1", &chart);
        run.context.registerWidget("chart2", &chart);
        run.context.setCurveNeeds(&chart, {needAt(30)});
        // Of two ids for one widget, the one registered last is reported.
        QCOMPARE(needsText(run.context.modbusNeeds()), QStringList{"chart2:30:1"});
        // A repeated ask must give the same answer. It also means that anything kept from earlier
        // asks is in place before the property changes without a registration.
        QCOMPARE(needsText(run.context.modbusNeeds()), QStringList{"chart2:30:1"});

        // No registration changes: only the property names the other id now.
        chart.setProperty("tmslWidgetId", QStringLiteral("chart1"));
        QCOMPARE(needsText(run.context.modbusNeeds()), QStringList{"chart1:30:1"});
        chart.setProperty("tmslWidgetId", QStringLiteral("chart2"));
        QCOMPARE(needsText(run.context.modbusNeeds()), QStringList{"chart2:30:1"});

        // An owner that is no widget, renamed after its needs were asked for.
        QObject plain;
        run.context.setCurveNeeds(&plain, {needAt(31)});
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{"chart2:30:1", ":31:1"}));
        // The property names an id that is registered, but to the chart and not to this object.
        // The name alone is therefore not enough, and the owner id stays empty.
        plain.setProperty("tmslWidgetId", QStringLiteral("chart1"));
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{"chart2:30:1", ":31:1"}));
    }

    void aDestroyedOwnerIsNoLongerPolled()
    {
        NeedsRun run;
        QObject kept;
        auto owner = std::make_unique<QObject>();
        run.context.setCurveNeeds(owner.get(), {needAt(40)});
        run.context.setCurveNeeds(&kept, {needAt(41)});
        // The owner has set its needs twice by now, so its destruction must remove the current
        // list (42) and leave nothing of the earlier one (40).
        run.context.setCurveNeeds(owner.get(), {needAt(42)});
        owner.reset();
        QCOMPARE(needsText(run.context.modbusNeeds()), QStringList{":41:1"});

        // A new object at whatever address starts without needs, and its own are kept.
        auto next = std::make_unique<QObject>();
        run.context.setCurveNeeds(next.get(), {needAt(43)});
        QCOMPARE(needsText(run.context.modbusNeeds()), (QStringList{":41:1", ":43:1"}));
        // Both owners are still alive here, so it is clear() itself that drops the curve needs.
        run.context.clear();
        QCOMPARE(needsText(run.context.modbusNeeds()), QStringList());
    }

    void aFailedBlockCoversOnlyItsReadings_data()
    {
        // Holds only the inner members of the binding object; the test splices them behind the
        // parse mode and the card id.
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<NeedsSource>("source");
        QTest::addColumn<NeedsEndpoint>("endpoint");
        QTest::addColumn<int>("fallbackSlave");
        QTest::addColumn<bool>("covered");

        const NeedsSource stream = NeedsSource::Stream;
        const NeedsEndpoint any = NeedsEndpoint::Any;
        // Block: slave 1, function 3, start 0, quantity 10.
        QTest::newRow("address 8, count 2") << QByteArray(R"("mbRegIndex": 8, "mbDataType": "uint32")") << stream
                                            << any << 1 << true;
        // The block holds registers 0 to 9. A uint32 takes two registers: from 8 it needs 8 and 9
        // and fits, from 9 it needs 9 and 10 and does not. A reading that is only partly inside is
        // not covered.
        QTest::newRow("address 9, count 2") << QByteArray(R"("mbRegIndex": 9, "mbDataType": "uint32")") << stream
                                            << any << 1 << false;
        QTest::newRow("address 0, count 1") << QByteArray(R"("mbRegIndex": 0)") << stream << any << 1 << true;
        // With a bit selected, only the register holding the bit counts, whatever the data type
        // says: register 9 alone is inside, where a plain uint32 at 9 is not.
        QTest::newRow("a register bit counts one") << QByteArray(R"("mbRegIndex": 9, "mbBit": 3, "mbDataType": "uint32")")
                                                   << stream << any << 1 << true;
        // The block was read with function 3, so a binding that accepts only function 4 cannot
        // have got its value from it.
        QTest::newRow("function filter 4") << QByteArray(R"("mbRegIndex": 2, "mbFcFilter": 4)") << stream << any << 1
                                           << false;
        QTest::newRow("function filter 3") << QByteArray(R"("mbRegIndex": 2, "mbFcFilter": 3)") << stream << any << 1
                                           << true;
        QTest::newRow("slave filter 2") << QByteArray(R"("mbRegIndex": 2, "mbSlaveFilter": 2)") << stream << any << 1
                                        << false;
        QTest::newRow("slave filter 1") << QByteArray(R"("mbRegIndex": 2, "mbSlaveFilter": 1)") << stream << any << 1
                                        << true;
        // Without a filter the binding belongs to the fallback slave, here 2, while the block was
        // read from slave 1.
        QTest::newRow("no slave filter, other default") << QByteArray(R"("mbRegIndex": 2)") << stream << any << 2
                                                        << false;
        // The area is checked even without a function filter: input registers are read with
        // function 4, so the same address in a function 3 block is another register.
        QTest::newRow("input registers") << QByteArray(R"("mbRegIndex": 2, "mbArea": "输入寄存器")") << stream << any
                                         << 1 << false;
        QTest::newRow("write only") << QByteArray(R"("mbRegIndex": 2, "mbAccess": "W")") << stream << any << 1 << false;
        // The end of this reading, 2147483647 + 2, does not fit an int. A wrapped, negative end
        // would seem to lie below 10 and the row would wrongly be covered.
        QTest::newRow("address at the int limit") << QByteArray(R"("mbRegIndex": 2147483647, "mbDataType": "uint32")")
                                                  << stream << any << 1 << false;
        // Stream id 0 marks a reading that did not arrive over a connection, so no failed read can
        // make it old.
        QTest::newRow("never received from a stream") << QByteArray(R"("mbRegIndex": 2)") << NeedsSource::NoStream
                                                      << any << 1 << false;
        QTest::newRow("another link") << QByteArray(R"("mbRegIndex": 2)") << NeedsSource::OtherLink << any << 1
                                      << false;
        QTest::newRow("a stream the link does not have")
            << QByteArray(R"("mbRegIndex": 2)") << NeedsSource::UnknownStream << any << 1 << false;
        // A block that names an endpoint covers only readings whose stream came from that
        // endpoint; an empty endpoint, as in the rows above, does not restrict this.
        QTest::newRow("the stream's own endpoint") << QByteArray(R"("mbRegIndex": 2)") << stream << NeedsEndpoint::Own
                                                   << 1 << true;
        QTest::newRow("another endpoint of the link") << QByteArray(R"("mbRegIndex": 2)") << stream
                                                      << NeedsEndpoint::Other << 1 << false;
    }
    void aFailedBlockCoversOnlyItsReadings()
    {
        QFETCH(QByteArray, binding);
        QFETCH(NeedsSource, source);
        QFETCH(NeedsEndpoint, endpoint);
        QFETCH(int, fallbackSlave);
        QFETCH(bool, covered);

        // Each row makes a real connection, because the rule asks the link about the reading's
        // stream and only a connected link has one to compare with.
        test::LoopbackTcpPeer device;
        const QString target = QStringLiteral("127.0.0.1:%1").arg(device.port());
        TcpClientLink link(nullptr, target);
        link.setId("tcp1");
        QVERIFY(link.setParser("modbus_tcp", {}));
        link.connectTo("127.0.0.1", device.port());
        QVERIFY(device.waitForClient());
        QTRY_VERIFY(link.isConnected());

        DataSource reading = link.dataSource();
        // The NoStream row relies on this: 0 has to differ from the id of a live stream.
        QVERIFY(reading.streamId != 0);
        QCOMPARE(reading.endpoint, target);
        // At most one field is changed, so a row that is not covered fails for that field alone.
        if (source == NeedsSource::NoStream)
            reading.streamId = 0;
        else if (source == NeedsSource::OtherLink)
            reading.linkId = "tcp2";
        else if (source == NeedsSource::UnknownStream)
            reading.streamId = nextDataStream();
        const QString blockEndpoint = endpoint == NeedsEndpoint::Own     ? target
                                      : endpoint == NeedsEndpoint::Other ? QStringLiteral("127.0.0.1:1")
                                                                         : QString();

        const auto entry = BindingEntry::fromWidget(QJsonObject{
            {"id", "w"},
            {"type", "NumericDisplay"},
            {"binding", objectFromJson(R"({"parseMode": "Modbus", "sourceCardId": "tcp1", )" + binding + "}")}});
        QVERIFY(entry);
        // Slave 1, function 3, start 0 and quantity 10, the block that the rows of the data table
        // are written for.
        const ModbusBlock block{1, 3, 0, 10, 500};
        // Called through the class: the rule works on its arguments alone and needs no configured
        // context.
        QCOMPARE(RuntimeContext::matchesModbusRead(*entry, reading, link, blockEndpoint, block, fallbackSlave), covered);
    }

    void aBlockAnsweredWithAnExceptionTurnsItsReadingsOld()
    {
        test::ModbusPeer peer;
        const quint16 port = test::freeTcpPort();
        QString error;
        // Another process can take the port between the choice and the start, so a peer that
        // cannot listen skips the test and does not fail it.
        if (!peer.startTcp(port, &error))
            QSKIP(qPrintable(error));

        // Point "p" at 100 lies in the blocks read below. Point "q" at 120 lies just past the
        // larger one, which ends at 119.
        NeedsRun run({needsCard("mb1")},
                     R"([{"name": "p", "binding": {"parseMode": "Modbus", "sourceCardId": "mb1", "mbRegIndex": 100}},
                         {"name": "q", "binding": {"parseMode": "Modbus", "sourceCardId": "mb1", "mbRegIndex": 120}}])");
        RecordingWidget display("NumericDisplay");
        run.bind(display, "w", R"({"parseMode": "Modbus", "sourceCardId": "mb1", "mbRegIndex": 101})");
        run.context.setActive(true);
        // The test issues the reads and reports the failures itself: the poller's own reads of the
        // same needs would add announcements.
        run.context.modbusPoller()->setActive(false);

        TcpClientLink link(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
        QVERIFY(link.setParser("modbus_tcp", {}));
        // The hub id has to equal the bindings' sourceCardId, or the readings would reach neither
        // the points nor the widget. The link takes it as its own id too, which the announcements
        // show below.
        run.context.hub()->addLink(&link, "mb1");
        link.connectTo("127.0.0.1", port);
        QTRY_VERIFY(link.isConnected());

        // Queues one read and returns its result, or an empty optional if the request was not
        // accepted or no result came in time. For a read, the request's value field carries the
        // number of registers.
        auto exchange = [&link](int address, int quantity) {
            ModbusRequest request;
            request.address = address;
            request.value = quantity;
            std::optional<ModbusResult> result;
            if (link.modbusMaster()
                    ->enqueue(request, 2000, ModbusMaster::Priority::Poll,
                              [&result](const ModbusResult &done) { result = done; })
                    .isEmpty())
                return result;
            // Runs the event loop while waiting; the reply arrives over the socket and could not
            // be processed if the thread merely slept.
            if (!QTest::qWaitFor([&result] { return result.has_value(); }, 5000))
                return std::optional<ModbusResult>();
            return result;
        };

        // Holding registers 100.. hold 1000 + index.
        const std::optional<ModbusResult> good = exchange(100, 2);
        QVERIFY(good && good->ok);
        QTRY_COMPARE(run.context.projectData()->sample("p").quality, DataQuality::Valid);
        QCOMPARE(run.context.projectData()->sample("p").value.toInt(), 1000);
        // Address 101 is index 1, hence 1001. Comparing the whole list also proves that the widget
        // received the value exactly once.
        QTRY_COMPARE(display.values, QVariantList{QVariant(1001)});
        QCOMPARE(display.bindingStatus(), Status::Live);

        // (link id, endpoint, block, fallback slave) of every announcement.
        struct Unavailable {
            QString linkId;
            QString endpoint;
            ModbusBlock block;
            int fallbackSlave = 0;
        };
        QList<Unavailable> unavailable;
        // The signal hands over the link by reference, so the handler keeps its id and not the
        // link.
        connect(&run.context, &RuntimeContext::modbusReadUnavailable, this,
                [&unavailable](const Link &failedLink, const QString &endpoint, const ModbusBlock &block, int fallback) {
                    unavailable.append({failedLink.id(), endpoint, block, fallback});
                });
        // Past the peer's ten registers: exception 2.
        const std::optional<ModbusResult> failed = exchange(100, 20);
        // The device did answer, with a refusal. Ruling out a timeout makes sure that it is the
        // exception path which is exercised.
        QVERIFY(failed && !failed->ok && !failed->timedOut);
        // Covers addresses 100 to 119 of slave 1. The bindings have no slave filter, so the last
        // argument, fallback slave 1, is what makes them match.
        run.context.modbusReadFailed(link, {}, ModbusBlock{1, 3, 100, 20, 500}, 1);

        const DataPointSample old = run.context.projectData()->sample("p");
        QCOMPARE(old.quality, DataQuality::Old);
        // Only the quality changes; the last good value stays readable.
        QCOMPARE(old.value.toInt(), 1000);
        // A point that never had a reading stays as it was.
        QCOMPARE(run.context.projectData()->sample("q").quality, DataQuality::Waiting);
        QCOMPARE(display.bindingStatus(), Status::Expired);
        QCOMPARE(display.problem(), QString("旧值"));
        // Still the single value from the good read: turning old changes the widget's status and
        // problem text but delivers no value again.
        QCOMPARE(display.values.size(), 1);
        QCOMPARE(unavailable.size(), 1);
        QCOMPARE(unavailable.at(0).linkId, QString("mb1"));
        QCOMPARE(unavailable.at(0).endpoint, QString());
        QCOMPARE(unavailable.at(0).block, (ModbusBlock{1, 3, 100, 20, 500}));
        QCOMPARE(unavailable.at(0).fallbackSlave, 1);

        // A block that covers nothing is still announced, for the charts.
        run.context.modbusReadFailed(link, {}, ModbusBlock{2, 3, 100, 20, 500}, 1);
        QCOMPARE(unavailable.size(), 2);

        // A fresh reading is Valid again.
        QVERIFY(exchange(100, 2));
        QTRY_COMPARE(run.context.projectData()->sample("p").quality, DataQuality::Valid);
        // The good read also has to lift the widget's expired state, not just the point's quality.
        QTRY_COMPARE(display.bindingStatus(), Status::Live);
        run.context.setActive(false);
        run.context.hub()->disconnectAll();
    }

    void modbusCardsShowTheirRunningLinks()
    {
        // Every stored value that can differ from a running link is set here: another parser, the
        // slave role and frame templates. The host is there to show that unrelated properties
        // survive.
        const QJsonObject stored = objectFromJson(R"({"defaultParser": "line", "modbusRole": "slave", "host": "x",
            "receiveFrameTemplateId": "t1", "receiveFrameTemplateIds": ["t1", "t2"]})");
        // "tcp3" gets no link, and the fourth card repeats the id "tcp1"; both have to come back
        // unchanged.
        const QJsonArray cards{needsCard("tcp1", stored), needsCard("tcp2", stored), needsCard("tcp3", stored),
                               needsCard("tcp1", stored)};
        NeedsRun run(cards);

        test::LoopbackTcpPeer firstDevice;
        test::LoopbackTcpPeer secondDevice;
        test::LoopbackTcpPeer strayDevice;
        TcpClientLink master(nullptr, {});
        TcpClientLink answering(nullptr, {});
        TcpClientLink stray(nullptr, {});
        ModbusSlave slave(ModbusSlave::Settings{}, ModbusSlaveStore());
        // Having a slave attached is what distinguishes this link from the first one; the stored
        // role is "slave" for both cards.
        answering.setModbusSlave(&slave);
        run.context.hub()->addLink(&master, "tcp1");
        run.context.hub()->addLink(&answering, "tcp2");
        // No card has the id "tcp9", so this connected link must not add an entry to the result.
        run.context.hub()->addLink(&stray, "tcp9");
        master.connectTo("127.0.0.1", firstDevice.port());
        answering.connectTo("127.0.0.1", secondDevice.port());
        stray.connectTo("127.0.0.1", strayDevice.port());
        QTRY_VERIFY(master.isConnected() && answering.isConnected() && stray.isConnected());
        // Switched at run time, as a card does when the operator picks another parser.
        QVERIFY(master.setParser("modbus_tcp", {}));
        QVERIFY(answering.setParser("modbus_tcp", {}));
        QVERIFY(answering.answersModbus());

        const QJsonArray active = run.context.activeModbusCards();
        QCOMPARE(active.size(), 4);
        // The link's parser replaces "line" and the frame templates are dropped. The role goes as
        // well, since this link has no slave attached, whatever the card had stored.
        QCOMPARE(active.at(0).toObject().value("properties").toObject(),
                 objectFromJson(R"({"defaultParser": "modbus_tcp", "host": "x"})"));
        QCOMPARE(active.at(1).toObject().value("properties").toObject(),
                 objectFromJson(R"({"defaultParser": "modbus_tcp", "modbusRole": "slave", "host": "x"})"));
        // No connected link, or not the first card of the id: as stored.
        QCOMPARE(active.at(2), cards.at(2));
        QCOMPARE(active.at(3), cards.at(3));
        QCOMPARE(active.at(0).toObject().value("id").toString(), QString("tcp1"));
        // The changes are made on copies; the configured cards themselves stay as they were.
        QCOMPARE(run.context.connectionCards(), cards);

        // A link that disconnects gives its card back as stored.
        master.close();
        // The link has to have left the connected state before the cards are asked for, as it is
        // this state that selects between the running and the stored form.
        QTRY_VERIFY(!master.isConnected());
        QCOMPARE(run.context.activeModbusCards().at(0), cards.at(0));
        run.context.hub()->disconnectAll();
    }
};

// The class with Q_OBJECT is declared in a source file and not in a header, so its generated moc
// code has to be included after it.
TMSL_TEST_MAIN(TestReadNeeds)
#include "tst_read_needs.moc"
