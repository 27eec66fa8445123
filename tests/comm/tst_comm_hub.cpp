// The hub over scripted links: registration, re-emitted traffic with its sources, routes, send
// targets and their order, stale target lists, and Modbus requests on a link without a Modbus
// parser.

#include "comm/comm_hub.h"
#include "comm/modbus/modbus_slave.h"
#include "core/protocol/parser.h"
#include "tests/comm/support/hub_recorder.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/test_main.h"

#include <QJsonObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tmsl;

namespace {

// The hub's refusal text for a target list that no longer matches its links. The tests compare it
// character by character, so the hub's wording and this constant have to change together.
const QString kStale = QStringLiteral("发送目标已变化，请重新下发");

// A scripted link that says it is a CAN channel; enough for routing, which asks only isCan.
class CanScriptLink : public ScriptLink {
public:
    using ScriptLink::ScriptLink;
    bool isCan() const override { return true; }
};

// A scripted link whose send sessions the test chooses per endpoint.
class SessionLink : public ScriptLink {
public:
    using ScriptLink::ScriptLink;
    // An endpoint missing from the map yields 0, the default of QHash::value, and the hub drops
    // targets whose session is 0. A listed endpoint therefore becomes a target only once the test
    // has given it a session.
    quint64 sendSession(const QString &endpoint) const override { return sessions.value(endpoint); }
    // Public and mutable so that a test can end, renew or swap sessions after the hub has resolved
    // its targets.
    QHash<QString, quint64> sessions;
};

// The caller owns the link; tests register it with the hub as a raw pointer. Being connected from
// the start, it shows up on a route as soon as it is registered.
std::unique_ptr<ScriptLink> connectedScriptLink(bool can = false)
{
    // The two arms differ in type; the expression compiles because a unique_ptr to CanScriptLink
    // converts to a unique_ptr to its base, which becomes the common type.
    std::unique_ptr<ScriptLink> link = can ? std::make_unique<CanScriptLink>() : std::make_unique<ScriptLink>();
    link->setConnected(true);
    return link;
}

// Fills the bytes payload and the Modbus request whatever the kind, so a row can vary the kind
// alone and still have something to send. With both defaults the target is empty, which routes
// like "@all".
EncodedCommand encodedCommand(EncodedCommand::Kind kind, const QString &linkId = {}, const QString &endpoint = {})
{
    EncodedCommand made;
    made.kind = kind;
    made.payload = "ping";
    made.modbus.function = 6;
    made.modbus.address = 1;
    made.modbus.value = 3;
    made.target = {linkId, endpoint};
    return made;
}

// Gives one entry per link and keeps duplicates and order: two links of one card read as "card1",
// "card1", so an expected list also checks how many links were found.
QStringList linkIds(const QList<Link *> &links)
{
    QStringList names;
    for (const Link *link : links)
        names.append(link->id());
    return names;
}

// "<id>/<endpoint>" per target, in order.
QStringList targetNames(const QList<SendTarget> &targets)
{
    // The link of a target is dereferenced here, so the list may hold live links only. An empty
    // endpoint leaves a trailing slash, as in "plain/".
    QStringList names;
    for (const SendTarget &target : targets)
        names.append(target.link->id() + u'/' + target.endpoint);
    return names;
}

} // namespace

// Each test that needs a hub builds its own and declares it before the links, which the test owns.
// The links are thus destroyed first, while still registered, and the hub has to cope with that.
class TestCommHub : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void routesReachTheLinksOfTheirCard_data()
    {
        QTest::addColumn<QString>("linkId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("connected");

        // Links in registration order: card1 (two TCP targets), card2 (a CAN channel "can0"), card1
        // disconnected, and card3 never connected. Which CAN links a route reaches is shown with
        // real CAN links in tst_comm_hub_can.
        QTest::newRow("broadcast") << "@all" << "" << QStringList{"card1", "card1", "card2"};
        // An empty id reaches the same links as "@all", so a default-constructed route is a
        // broadcast.
        QTest::newRow("empty id") << "" << "" << QStringList{"card1", "card1", "card2"};
        QTest::newRow("one card, every target") << "card1" << "" << QStringList{"card1", "card1"};
        QTest::newRow("ids are case-sensitive") << "Card1" << "" << QStringList{};
        // "h:1" is not among the endpoints of card2, yet the link is listed: connectedLinks picks
        // by card and connection and leaves the endpoint to the resolution of send targets.
        QTest::newRow("endpoint ignored for links") << "card2" << "h:1" << QStringList{"card2"};
        QTest::newRow("endpoint ignored for CAN links too") << "card2" << "can0" << QStringList{"card2"};
        QTest::newRow("unknown card") << "card9" << "" << QStringList{};
    }
    void routesReachTheLinksOfTheirCard()
    {
        QFETCH(QString, linkId);
        QFETCH(QString, endpoint);
        QFETCH(QStringList, connected);

        CommHub hub;
        auto first = connectedScriptLink();
        auto second = connectedScriptLink();
        auto can = connectedScriptLink(true);
        can->endpoints = {QStringLiteral("can0")};
        auto closed = std::make_unique<ScriptLink>();
        hub.addLink(first.get(), QStringLiteral("card1"));
        hub.addLink(second.get(), QStringLiteral("card1"));
        hub.addLink(can.get(), QStringLiteral("card2"));
        // Shares the id of two connected links, so a lookup by id alone would return three entries
        // for "card1" where two are expected.
        hub.addLink(closed.get(), QStringLiteral("card1"));

        const DataRoute route{linkId, endpoint};
        QCOMPARE(linkIds(hub.connectedLinks(route)), connected);
        // Takes no route, so it holds in the rows that reach nothing too, such as "card9".
        QVERIFY(hub.isConnected());
        // Written into a list that held other links: the same links, and nothing of before.
        QList<Link *> kept(5, closed.get());
        // The list starts with five entries. Appending to it would give eight for "@all" and five
        // for "card9", where three and none are expected.
        hub.connectedLinks(route, kept);
        QCOMPARE(linkIds(kept), connected);
    }

    // Holds isConnectedLink to the answer of connectedLinks for three cases: registered and
    // connected, connected but not registered, and registered but closed. A change to one of the
    // two lookups has to keep the other in step.
    void aLinkIsConnectedExactlyWhenConnectedLinksListsIt()
    {
        CommHub hub;
        auto registered = connectedScriptLink();
        auto unregistered = connectedScriptLink();
        auto closed = std::make_unique<ScriptLink>();
        hub.addLink(registered.get(), QStringLiteral("card1"));
        hub.addLink(closed.get(), QStringLiteral("card2"));
        // The empty route is the broadcast, so this lists whatever connected links the hub knows.
        const QList<Link *> listed = hub.connectedLinks({});
        for (Link *link : QList<Link *>{registered.get(), unregistered.get(), closed.get()})
            QCOMPARE(hub.isConnectedLink(link), listed.contains(link));
        QVERIFY(hub.isConnectedLink(registered.get()));
        QVERIFY(!hub.isConnectedLink(unregistered.get()));
        QVERIFY(!hub.isConnectedLink(closed.get()));
        // Null is a valid argument and counts as not connected, so a caller holding a cleared
        // pointer can ask without checking first.
        QVERIFY(!hub.isConnectedLink(nullptr));
        // The answer follows the link's present state, not the one it had when it was registered.
        registered->setConnected(false);
        QVERIFY(!hub.isConnectedLink(registered.get()));
    }

    void commandsReachOnlyLinksOfTheirKind_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("linkId");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QStringList>("targets");

        // plain: a bytes link; can: a CAN channel; slave: a link answering Modbus as a slave.
        QTest::newRow("bytes, all") << int(EncodedCommand::Bytes) << "@all" << "" << QStringList{"plain/", "slave/"};
        QTest::newRow("modbus skips the slave") << int(EncodedCommand::Modbus) << "@all" << "" << QStringList{"plain/"};
        // Naming the slave does not override the filter on kind: a link that answers Modbus as a
        // slave gets no Modbus requests even when it is the only link on the route.
        QTest::newRow("modbus skips a named slave") << int(EncodedCommand::Modbus) << "slave" << "" << QStringList{};
        QTest::newRow("bytes to a named slave") << int(EncodedCommand::Bytes) << "slave" << "" << QStringList{"slave/"};
        QTest::newRow("can command, all") << int(EncodedCommand::Can) << "@all" << "" << QStringList{"can/can0"};
        QTest::newRow("raw frame, all") << int(EncodedCommand::RawCanFrame) << "" << "" << QStringList{"can/can0"};
        QTest::newRow("bytes never to CAN") << int(EncodedCommand::Bytes) << "can" << "" << QStringList{};
        QTest::newRow("CAN never to bytes") << int(EncodedCommand::Can) << "plain" << "" << QStringList{};
        // Here the endpoint counts, unlike in connectedLinks: a link that cannot send to "h:1"
        // gives no target, and there is no fallback to its default peer.
        QTest::newRow("endpoint the link cannot send to") << int(EncodedCommand::Bytes) << "plain" << "h:1" << QStringList{};
        QTest::newRow("CAN endpoint not on the channel") << int(EncodedCommand::Can) << "can" << "can1" << QStringList{};
        QTest::newRow("S7 has no targets") << int(EncodedCommand::S7Write) << "@all" << "" << QStringList{};
    }
    // Resolves one command against three connected links of different kinds. What a row leaves out
    // was dropped for its kind, id or endpoint, since none of the links is closed.
    void commandsReachOnlyLinksOfTheirKind()
    {
        QFETCH(int, kind);
        QFETCH(QString, linkId);
        QFETCH(QString, endpoint);
        QFETCH(QStringList, targets);

        CommHub hub;
        auto plain = connectedScriptLink();
        auto can = connectedScriptLink(true);
        can->endpoints = {QStringLiteral("can0")};
        auto slave = connectedScriptLink();
        ModbusSlave slaveObject(ModbusSlave::Settings{}, ModbusSlaveStore());
        slave->setModbusSlave(&slaveObject);
        QVERIFY(slave->setParser(QStringLiteral("modbus"), {}));
        // Checks the precondition of the slave rows, so that a broken setup fails here and is not
        // mistaken for a wrong choice of targets.
        QVERIFY(slave->answersModbus());
        hub.addLink(plain.get(), QStringLiteral("plain"));
        hub.addLink(can.get(), QStringLiteral("can"));
        hub.addLink(slave.get(), QStringLiteral("slave"));

        const EncodedCommand sent = encodedCommand(EncodedCommand::Kind(kind), linkId, endpoint);
        const QList<SendTarget> resolved = hub.sendTargets(sent);
        QCOMPARE(targetNames(resolved), targets);
        // A target carries the session it was resolved with. Straight after resolution, with
        // nothing reconnected in between, that session must still match the link's.
        for (const SendTarget &target : resolved)
            QVERIFY(target.isCurrent());
    }

    // Hands the hub a command of a kind it has no targets for, together with a target anyway.
    // Nothing may be written and no error set; the caller sees only the count 0.
    void kindZeroSendsNothing()
    {
        CommHub hub;
        auto link = connectedScriptLink();
        hub.addLink(link.get(), QStringLiteral("plain"));
        const EncodedCommand s7 = encodedCommand(EncodedCommand::S7Write);
        // Built by hand because sendTargets returns nothing for S7Write. It carries the link's
        // present session, so the refusal cannot come from the check for stale targets.
        const SendTarget target{link.get(), QString(), link->sendSession({})};
        QList<QByteArray> frames;
        // A preset text shows whether the hub touched the argument; an empty string could not tell
        // "left alone" from "cleared".
        QString error = QStringLiteral("unchanged");
        QCOMPARE(hub.send(s7, {target}, &frames, &error), 0);
        QVERIFY(link->written.isEmpty());
        QVERIFY(frames.isEmpty());
        QCOMPARE(error, QStringLiteral("unchanged"));
    }

    void targetsAreSortedBySessionThenEndpointText_data()
    {
        QTest::addColumn<QStringList>("endpoints");
        QTest::addColumn<QList<quint64>>("sessions");
        QTest::addColumn<QStringList>("order");

        // Endpoint "a" has session 7 and "b" session 5, so "b" comes first although its text sorts
        // later: the session decides before the endpoint.
        QTest::newRow("older session first") << QStringList{"a", "b"} << QList<quint64>{7, 5} << QStringList{"b", "a"};
        // With equal sessions the texts decide, character by character: '1' sorts before '9', so
        // port 10 precedes port 9.
        QTest::newRow("texts, not numbers") << QStringList{"h:9", "h:10"} << QList<quint64>{3, 3}
                                            << QStringList{"h:10", "h:9"};
        // Compares by character code: 'B' is 0x42, 'a' 0x61 and 'b' 0x62. A comparison ignoring
        // case would put "a" first.
        QTest::newRow("case-sensitive") << QStringList{"b", "B", "a"} << QList<quint64>{4, 4, 4}
                                        << QStringList{"B", "a", "b"};
        // Read as a signed number, 0x8000000000000001 would be negative and sort ahead of 2. The
        // expected order holds only if sessions are compared unsigned.
        QTest::newRow("session above 2^63") << QStringList{"x", "y"}
                                            << QList<quint64>{Q_UINT64_C(0x8000000000000001), 2}
                                            << QStringList{"y", "x"};
        QTest::newRow("session 0 dropped") << QStringList{"x", "y"} << QList<quint64>{0, 2} << QStringList{"y"};
    }
    void targetsAreSortedBySessionThenEndpointText()
    {
        QFETCH(QStringList, endpoints);
        QFETCH(QList<quint64>, sessions);
        QFETCH(QStringList, order);

        CommHub hub;
        SessionLink link;
        link.setConnected(true);
        link.endpoints = endpoints;
        // The two columns run in parallel, so a row needs at least as many sessions as endpoints.
        for (qsizetype i = 0; i < endpoints.size(); ++i)
            link.sessions.insert(endpoints.at(i), sessions.at(i));
        hub.addLink(&link, QStringLiteral("tcp"));

        QStringList resolved;
        for (const SendTarget &target : hub.sendTargets(encodedCommand(EncodedCommand::Bytes)))
            resolved.append(target.endpoint);
        QCOMPARE(resolved, order);
    }

    // "shared" says whether the hub hands back the very list it was given or builds another. Each
    // change below touches something a target list depends on: its links, endpoints, sessions or
    // their order.
    void keptTargetsAreSharedOnlyWhileUnchanged_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("shared");

        // Two links on the card: "a" with endpoints x and y, "b" with its default peer.
        QTest::newRow("nothing changes") << "" << true;
        QTest::newRow("a reconnects") << "reconnect a" << false;
        QTest::newRow("a gains an endpoint") << "add endpoint" << false;
        QTest::newRow("a loses an endpoint") << "drop endpoint" << false;
        QTest::newRow("an endpoint's session ends") << "end session" << false;
        QTest::newRow("b closes") << "close b" << false;
        QTest::newRow("b is deleted") << "delete b" << false;
        QTest::newRow("a third link joins") << "add link" << false;
        // Links, endpoints and the set of session numbers stay the same; only the pairing changes.
        // x goes from 4 to 6 and y from 6 to 4, so y now comes first.
        QTest::newRow("sessions swap order") << "swap sessions" << false;
    }
    // Resolves a list, applies one change, then resolves again with the old list offered for
    // reuse. The result must equal a fresh resolution in every row, whether or not the old list
    // was kept.
    void keptTargetsAreSharedOnlyWhileUnchanged()
    {
        QFETCH(QString, change);
        QFETCH(bool, shared);

        CommHub hub;
        SessionLink a;
        a.setConnected(true);
        a.endpoints = {QStringLiteral("x"), QStringLiteral("y")};
        a.sessions = {{QStringLiteral("x"), 4}, {QStringLiteral("y"), 6}};
        auto b = connectedScriptLink();
        auto joining = connectedScriptLink();
        hub.addLink(&a, QStringLiteral("card"));
        hub.addLink(b.get(), QStringLiteral("card"));
        const EncodedCommand bytes = encodedCommand(EncodedCommand::Bytes, QStringLiteral("card"));
        const QList<SendTarget> previous = hub.sendTargets(bytes);
        // Three targets: x and y of the first link and the default peer of the second.
        QCOMPARE(previous.size(), 3);

        if (change == u"reconnect a") {
            // The endpoints stay as they were, so only a comparison that includes the sessions can
            // be relied on to notice the reconnect.
            a.sessions = {{QStringLiteral("x"), 40}, {QStringLiteral("y"), 60}};
        } else if (change == u"add endpoint") {
            a.endpoints.append(QStringLiteral("z"));
            a.sessions.insert(QStringLiteral("z"), 8);
        } else if (change == u"drop endpoint") {
            // The entry for y stays in the session map, so the target has to go because the link
            // no longer lists the endpoint.
            a.endpoints.removeLast();
        } else if (change == u"end session") {
            // The reverse case: the link still lists y, but session 0 means it cannot be sent to.
            a.sessions.insert(QStringLiteral("y"), 0);
        } else if (change == u"close b") {
            b->close();
        } else if (change == u"delete b") {
            // Destroys the link while it is registered and while the old list still refers to it.
            b.reset();
        } else if (change == u"add link") {
            // This link was connected all along; registering it is what adds the target.
            hub.addLink(joining.get(), QStringLiteral("card"));
        } else if (change == u"swap sessions") {
            a.sessions = {{QStringLiteral("x"), 6}, {QStringLiteral("y"), 4}};
        }

        const QList<SendTarget> kept = hub.sendTargets(bytes, previous);
        // Resolved without an old list, and so the reference for what the reuse above has to
        // return.
        const QList<SendTarget> fresh = hub.sendTargets(bytes);
        QCOMPARE(kept.size(), fresh.size());
        for (qsizetype i = 0; i < fresh.size(); ++i) {
            QCOMPARE(kept.at(i).link.data(), fresh.at(i).link.data());
            QCOMPARE(kept.at(i).endpoint, fresh.at(i).endpoint);
            QCOMPARE(kept.at(i).session, fresh.at(i).session);
        }
        // QList shares its data between copies, so equal addresses mean the offered list itself
        // came back. The old list is still alive here and keeps its buffer, so a rebuilt list
        // cannot land on the same address by chance.
        QCOMPARE(kept.constData() == previous.constData(), shared);
    }

    void labelsNameCardAndEndpoint()
    {
        auto link = connectedScriptLink();
        link->setId(QStringLiteral("card1"));
        // The extra parentheses are needed: braces do not shield commas from the preprocessor,
        // which would otherwise split the initializer into several macro arguments.
        QCOMPARE((SendTarget{link.get(), QStringLiteral("10.0.0.2:502"), 1}.label()),
                 QStringLiteral("card1 \u00B7 10.0.0.2:502"));
        // Without an endpoint the second part is still filled, here with "script", so the label
        // does not end in a bare separator.
        QCOMPARE((SendTarget{link.get(), QString(), 1}.label()), QStringLiteral("card1 \u00B7 script"));
    }

    void bytesReachEveryTargetInOrder()
    {
        CommHub hub;
        auto a = connectedScriptLink();
        auto b = connectedScriptLink();
        hub.addLink(a.get(), QStringLiteral("card"));
        hub.addLink(b.get(), QStringLiteral("card"));
        QList<QByteArray> frames;
        // The return value counts the targets written to, and the frame list gets one entry for
        // each, so two links on the card give 2 and the same bytes twice.
        QCOMPARE(hub.send(QByteArray("hello"), &frames, DataRoute{QStringLiteral("card"), {}}), 2);
        QCOMPARE(frames, (QList<QByteArray>{"hello", "hello"}));
        QCOMPARE(a->written, QList<QByteArray>{"hello"});
        QCOMPARE(b->written, QList<QByteArray>{"hello"});
        // Nothing on the route: nothing sent, and no error of the hub's own.
        HubRecorder recorder(&hub);
        QCOMPARE(hub.send(QByteArray("hello"), nullptr, DataRoute{QStringLiteral("other"), {}}), 0);
        QVERIFY(recorder.events.isEmpty());
    }

    // "count" is what send returns, "frames" how many payloads it records, and "error" the text
    // afterwards, where "kept" means it was not touched.
    void staleTargetsAreRefused_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("frames");
        QTest::addColumn<QString>("error");

        // Only the third target is stale, yet the count is 0: the whole list is checked before the
        // first write, so a list known to be outdated does not go out in part.
        QTest::newRow("last reconnected after resolution") << "reconnect last" << 0 << 0 << kStale;
        // The first write closes the second link, after the list had passed that check. The count
        // stays at 1, so sending stops at the stale target and the third link gets nothing.
        QTest::newRow("a send closes the next link") << "close next" << 1 << 1 << kStale;
        // A failed write is not a stale target: the hub goes on to the third link, counts and
        // records the two that succeeded, and leaves the error text alone.
        QTest::newRow("second write fails") << "fail second" << 2 << 2 << "kept";
        QTest::newRow("nothing changes") << "" << 3 << 3 << "kept";
        QTest::newRow("last link deleted") << "delete last" << 0 << 0 << kStale;
    }
    void staleTargetsAreRefused()
    {
        QFETCH(QString, change);
        QFETCH(int, count);
        QFETCH(int, frames);
        QFETCH(QString, error);

        CommHub hub;
        std::unique_ptr<ScriptLink> links[3] = {connectedScriptLink(), connectedScriptLink(), connectedScriptLink()};
        for (auto &link : links)
            hub.addLink(link.get(), QStringLiteral("card"));
        const EncodedCommand bytes = encodedCommand(EncodedCommand::Bytes, QStringLiteral("card"));
        const QList<SendTarget> targets = hub.sendTargets(bytes);
        QCOMPARE(targets.size(), 3);
        // The links are taken from the resolved order, because the sort decides who is written to
        // first, not the position in the array.
        ScriptLink *first = static_cast<ScriptLink *>(targets.at(0).link.data());
        ScriptLink *second = static_cast<ScriptLink *>(targets.at(1).link.data());
        ScriptLink *last = static_cast<ScriptLink *>(targets.at(2).link.data());

        if (change == u"reconnect last") {
            // Afterwards the link is connected again on the same endpoint; the session stored in
            // the target is what gives the reconnect away.
            last->setConnected(false);
            last->setConnected(true);
        } else if (change == u"close next") {
            // Runs inside the hub's send, between the first and second write, which a check made
            // only at the start would miss.
            first->onWrite = [second](const QByteArray &) { second->close(); };
        } else if (change == u"fail second") {
            second->writeResults = {-1};
        } else if (change == u"delete last") {
            // Releases the link through the pointer that owns it. "last" dangles from then on and
            // may not be dereferenced.
            for (auto &link : links) {
                if (link.get() == last)
                    link.reset();
            }
        }

        QList<QByteArray> sent;
        QString text = QStringLiteral("kept");
        QCOMPARE(hub.send(bytes, targets, &sent, &text), count);
        QCOMPARE(sent, QList<QByteArray>(frames, QByteArray("ping")));
        QCOMPARE(text, error);
        // A refusal with count 0 must leave no trace on the other links either. The deleted link's
        // slot is null and is passed over.
        if (count == 0) {
            for (auto &link : links)
                QVERIFY(!link || link->written.isEmpty());
        }
    }

    // An empty list means there was nobody to send to, which differs from a list that has become
    // outdated: the count is 0 in both cases, but no error is set here.
    void anEmptyListIsNotStale()
    {
        CommHub hub;
        QString text = QStringLiteral("kept");
        QCOMPARE(hub.send(encodedCommand(EncodedCommand::Bytes), {}, nullptr, &text), 0);
        QCOMPARE(text, QStringLiteral("kept"));
    }

    // Without a Modbus parser the link cannot match replies, so the hub writes a finished RTU
    // frame and expects nothing back. A request that depends on a reply has to be refused.
    void modbusWithoutModbusParserWritesAnRtuFrame()
    {
        CommHub hub;
        auto link = connectedScriptLink();
        hub.addLink(link.get(), QStringLiteral("rtu"));
        HubRecorder recorder(&hub);

        ModbusRequest request;
        request.slave = 1;
        request.function = 6;
        request.address = 1;
        request.value = 3;
        QList<QByteArray> frames;
        QCOMPARE(hub.sendModbus(request, &frames, DataRoute{QStringLiteral("rtu"), {}}), 1);
        // Slave 01, function 06, register 0001, value 0003, then the CRC with its low byte first,
        // as RTU requires.
        const QByteArray golden = QByteArray::fromHex("01 06 00 01 00 03 98 0B");
        QCOMPARE(link->written, QList<QByteArray>{golden});
        QCOMPARE(frames, QList<QByteArray>{golden});
        // No reply is awaited, so no outcome is reported.
        QVERIFY(recorder.events.filter(QRegularExpression("^(error|info):")).isEmpty());

        // Turns the request into a write of a single bit. That needs the register's present value,
        // which must be read first, and this link has no parser to take the answer.
        request.bit = 4;
        request.value = 0;
        frames.clear();
        link->written.clear();
        recorder.clear();
        QCOMPARE(hub.sendModbus(request, &frames, DataRoute{QStringLiteral("rtu"), {}}), 0);
        QVERIFY(link->written.isEmpty());
        QVERIFY(frames.isEmpty());
        // Exactly one event: the refusal is reported once, and no success is announced along with
        // it.
        QCOMPARE(recorder.events, QStringList{"error:按位写寄存器需要连接使用 Modbus 解析模式"});
        QCOMPARE(recorder.sources.at(0).linkId, QStringLiteral("rtu"));
    }

    // The link claims to be CAN, which is enough to become a target, but it is no CanLink, so
    // there is nothing the frame could be sent through. Resolving and sending therefore give
    // different answers.
    void canCommandsAreNotSentWithoutACanLink()
    {
        CommHub hub;
        auto can = connectedScriptLink(true);
        hub.addLink(can.get(), QStringLiteral("can"));
        const EncodedCommand frame = encodedCommand(EncodedCommand::RawCanFrame);
        const QList<SendTarget> targets = hub.sendTargets(frame);
        QCOMPARE(targets.size(), 1);
        QString text = QStringLiteral("kept");
        QCOMPARE(hub.send(frame, targets, nullptr, &text), 0);
        QVERIFY(can->written.isEmpty());
        // A stale list is refused before the kind is looked at.
        can->setConnected(false);
        can->setConnected(true);
        // Returns 0 as before the reconnect; only the text tells that the list was refused as
        // outdated this time.
        QCOMPARE(hub.send(frame, targets, nullptr, &text), 0);
        QCOMPARE(text, kStale);
    }
};

TMSL_TEST_GUILESS_MAIN(TestCommHub)
#include "tst_comm_hub.moc"
