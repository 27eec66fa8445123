// What the hub re-emits of its links, with which source and in which order; registration,
// removal and destruction of links; the project's parser and the MQTT session token.

#include "comm/comm_hub.h"
#include "comm/links/serial_link.h"
#include "core/protocol/parser.h"
#include "tests/comm/support/hub_recorder.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>

using namespace tmsl;

// Puts scripted links on a hub and compares what comes out. A test either emits a link's signal
// directly, which fixes the exact source handed to the hub, or calls feed() to send bytes through
// the link's own parsing. The links belong to the tests and not to the hub, so they can be
// removed, deleted or outlive it. Slots ending in _data supply the rows for the slot of the same
// name, which runs once per row.
class TestCommHubTraffic : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Stream 0 means that the record names no stream; each of the three signals is tried with and
    // without one.
    void recordsWithoutStreamGetTheDefaultStreamSource_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<quint64>("stream");
        QTest::newRow("message, stream 0") << "message" << quint64(0);
        QTest::newRow("raw, stream 0") << "raw" << quint64(0);
        QTest::newRow("sent, stream 0") << "sent" << quint64(0);
        QTest::newRow("message, own stream") << "message" << quint64(4242);
        QTest::newRow("raw, own stream") << "raw" << quint64(4242);
        QTest::newRow("sent, own stream") << "sent" << quint64(4242);
    }
    void recordsWithoutStreamGetTheDefaultStreamSource()
    {
        QFETCH(QString, signal);
        QFETCH(quint64, stream);

        CommHub hub;
        ScriptLink link;
        link.setConnected(true);
        hub.addLink(&link, QStringLiteral("card"));
        HubRecorder recorder(&hub);

        // The id and the encoding differ from what the link itself would give, so the result shows
        // whether the source was passed on or replaced.
        DataSource source;
        source.linkId = QStringLiteral("elsewhere");
        source.streamId = stream;
        source.endpoint = QStringLiteral("peer:1");
        source.encoding = QStringLiteral("gbk");
        Message message;
        message.insert(QStringLiteral("t"), 21);
        if (signal == u"message")
            Q_EMIT link.messageReceived(message, source);
        else if (signal == u"raw")
            Q_EMIT link.rawReceived("ab", source);
        else
            Q_EMIT link.bytesSent("ab", source);

        // Exactly one event per emission: a directly emitted record is relayed under its own
        // signal and is not turned into others.
        QCOMPARE(recorder.sources.size(), 1);
        const DataSource &emitted = recorder.sources.at(0);
        // A source with a stream passes unchanged, even with the link id "elsewhere". With stream
        // 0 the replacement covers more than the stream number: "elsewhere" becomes "card" and gbk
        // becomes utf-8.
        if (stream != 0) {
            QCOMPARE(emitted, source);
        } else {
            // The default stream of the link, the one its own records carry.
            QCOMPARE(emitted.linkId, QStringLiteral("card"));
            QVERIFY(emitted.streamId != 0);
            QVERIFY(link.ownsStream(emitted.streamId));
            QCOMPARE(emitted.encoding, QStringLiteral("utf-8"));
        }
    }

    void aListenerHearsWhatComesWhileItListens_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::newRow("message") << "message";
        QTest::newRow("raw") << "raw";
        QTest::newRow("sent") << "sent";
    }
    // Numbers the emissions 1 to 4 so that the list of heard values shows which ones arrived.
    // Records from before the connection must not be delivered later, and none may arrive after
    // the disconnect.
    void aListenerHearsWhatComesWhileItListens()
    {
        QFETCH(QString, signal);

        CommHub hub;
        ScriptLink link;
        link.setConnected(true);
        hub.addLink(&link, QStringLiteral("card"));
        DataSource source;
        source.linkId = QStringLiteral("card");
        // Not 0, so the hub passes the source on as it is and the default stream plays no part
        // here.
        source.streamId = 4242;
        QStringList heard;
        // The number travels as the field t of a message or as decimal digits in the bytes, so all
        // three signals leave the same text in the list.
        const auto emitFromLink = [&](int value) {
            Message message;
            message.insert(QStringLiteral("t"), value);
            const QByteArray bytes = QByteArray::number(value);
            if (signal == u"message")
                Q_EMIT link.messageReceived(message, source);
            else if (signal == u"raw")
                Q_EMIT link.rawReceived(bytes, source);
            else
                Q_EMIT link.bytesSent(bytes, source);
        };
        // Each branch returns the connection, which the test needs to end this one listener later.
        const auto listen = [&] {
            if (signal == u"message")
                return connect(&hub, &CommHub::messageReceived, this, [&](const Message &message) {
                    heard.append(message.value(QStringLiteral("t")).toString());
                });
            if (signal == u"raw")
                return connect(&hub, &CommHub::rawReceived, this,
                               [&](const QByteArray &bytes) { heard.append(QString::fromLatin1(bytes)); });
            return connect(&hub, &CommHub::bytesSent, this,
                           [&](const QByteArray &bytes) { heard.append(QString::fromLatin1(bytes)); });
        };

        // Nobody listens to the first, a listener joins for the next two and leaves before the last.
        emitFromLink(1);
        const QMetaObject::Connection connection = listen();
        emitFromLink(2);
        emitFromLink(3);
        disconnect(connection);
        emitFromLink(4);
        QCOMPARE(heard, (QStringList{"2", "3"}));
    }

    // Two signals times three ways of leaving give six rows.
    void listenersThatLeaveByAnyWayAndReturnAreHeardRight_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("leave");
        for (const char *signal : {"message", "raw"}) {
            for (const char *leave : {"disconnect", "receiver destroyed", "every hub signal"})
                QTest::newRow(qPrintable(QStringLiteral("%1, %2").arg(signal, leave))) << signal << leave;
        }
    }
    // Value 1 reaches the first listener, value 2 comes while nobody listens and value 3 reaches
    // the second listener. The tags a and b tell who heard what, so a first listener that was
    // still connected would show as a2 or a3.
    void listenersThatLeaveByAnyWayAndReturnAreHeardRight()
    {
        QFETCH(QString, signal);
        QFETCH(QString, leave);

        CommHub hub;
        ScriptLink link;
        link.setConnected(true);
        hub.addLink(&link, QStringLiteral("card"));
        DataSource source;
        source.linkId = QStringLiteral("card");
        source.streamId = 4242;
        QStringList heard;
        const auto emitFromLink = [&](int value) {
            Message message;
            message.insert(QStringLiteral("t"), value);
            if (signal == u"message")
                Q_EMIT link.messageReceived(message, source);
            else
                Q_EMIT link.rawReceived(QByteArray::number(value), source);
        };
        // The tag is captured by value because the argument is a temporary that is gone once
        // listen() returns, while the lambda lives as long as the connection.
        const auto listen = [&](QObject *receiver, const QString &tag) {
            if (signal == u"message")
                return connect(&hub, &CommHub::messageReceived, receiver, [&heard, tag](const Message &message) {
                    heard.append(tag + message.value(QStringLiteral("t")).toString());
                });
            return connect(&hub, &CommHub::rawReceived, receiver, [&heard, tag](const QByteArray &bytes) {
                heard.append(tag + QString::fromLatin1(bytes));
            });
        };

        // Owned by pointer so that one of the rows can destroy the receiver and let Qt drop the
        // connection with it.
        auto first = std::make_unique<QObject>();
        const QMetaObject::Connection connection = listen(first.get(), QStringLiteral("a"));
        emitFromLink(1);
        // The three ways differ in who ends the connection: the caller through its handle, the
        // receiver by being destroyed, or the hub by dropping everything connected to its signals.
        if (leave == u"disconnect")
            disconnect(connection);
        else if (leave == u"receiver destroyed")
            first.reset();
        else
            hub.disconnect();
        emitFromLink(2);
        // The hub's relays of the link stay: a new listener hears the link again.
        QObject second;
        listen(&second, QStringLiteral("b"));
        emitFromLink(3);
        QCOMPARE(heard, (QStringList{"a1", "b3"}));
    }

    // Covers a link that may skip building its signals when nobody needs them. A listener on the
    // link itself must be served even if the hub beside it is unheard, and a hub listener must be
    // served again after any earlier loss.
    void framesReachWhoeverListensNow_data()
    {
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QString>("history");
        QTest::addColumn<int>("heardAtHub");
        QTest::addColumn<int>("heardAtLink");
        // The steps before one send or receive: hub and link listeners join (+) or leave (-); the
        // hub lets the link go, loses its listeners or ends; the link loses all of its listeners.
        struct Row {
            const char *name;
            const char *history;
            int heardAtHub;
            int heardAtLink;
        };
        // Each history ends in a state that one frame then tests, so the counts are 0 or 1.
        // link-all also cuts the hub's connections to the link, and that row therefore expects a
        // count at the link alone.
        const Row rows[] = {
            {"nobody", "", 0, 0},
            {"hub listener", "+hub", 1, 0},
            {"hub listener left", "+hub,-hub", 0, 0},
            {"hub listener back", "+hub,-hub,+hub", 1, 0},
            {"link listener beside an unheard hub", "+link", 0, 1},
            {"both", "+link,+hub", 1, 1},
            {"link listener after the hub's left", "+hub,-hub,+link", 0, 1},
            {"link listener of a removed link", "remove,+link", 0, 1},
            {"link listener after the hub ended", "end,+link", 0, 1},
            {"hub lost its listeners", "+hub,hub-all", 0, 0},
            {"hub lost its listeners, link listener", "+hub,hub-all,+link", 0, 1},
            {"hub lost its listeners, new one", "+hub,hub-all,+hub", 1, 0},
            {"link lost its listeners, new one", "link-all,+link", 0, 1},
            {"link listener left, hub listener", "+link,-link,+hub", 1, 0},
        };
        // Sent frames and received units: the link skips both while the hub alone listens unheard.
        for (const char *signal : {"sent", "raw"}) {
            // 14 histories for each of the two signals give 28 rows.
            for (const Row &row : rows) {
                QTest::addRow("%s: %s", signal, row.name)
                    << QString::fromLatin1(signal) << QString::fromLatin1(row.history) << row.heardAtHub
                    << row.heardAtLink;
            }
        }
    }
    // Applies the history, then sends or feeds once and compares both counts.
    void framesReachWhoeverListensNow()
    {
        QFETCH(QString, signal);
        QFETCH(QString, history);
        const bool sent = signal == u"sent";
        // Held by pointer because the end step destroys the hub while the link goes on.
        auto hub = std::make_unique<CommHub>();
        ScriptLink link;
        link.setConnected(true);
        hub->addLink(&link, QStringLiteral("card"));
        int heardAtHub = 0;
        int heardAtLink = 0;
        QObject hubListener;
        QObject linkListener;
        QMetaObject::Connection hubConnection;
        QMetaObject::Connection linkConnection;
        // Reads the hub pointer at the time of the call, so a history must not use +hub after end.
        const auto listenAtHub = [&] {
            return sent ? connect(hub.get(), &CommHub::bytesSent, &hubListener, [&] { ++heardAtHub; })
                        : connect(hub.get(), &CommHub::rawReceived, &hubListener, [&] { ++heardAtHub; });
        };
        const auto listenAtLink = [&] {
            return sent ? connect(&link, &Link::bytesSent, &linkListener, [&] { ++heardAtLink; })
                        : connect(&link, &Link::rawReceived, &linkListener, [&] { ++heardAtLink; });
        };
        // Skipping empty parts gives the "nobody" row no step at all instead of one empty step.
        for (const QString &step : history.split(u',', Qt::SkipEmptyParts)) {
            if (step == u"+hub")
                hubConnection = listenAtHub();
            else if (step == u"-hub")
                QVERIFY(disconnect(hubConnection));
            else if (step == u"+link")
                linkConnection = listenAtLink();
            else if (step == u"-link")
                QVERIFY(disconnect(linkConnection));
            else if (step == u"remove")
                hub->removeLink(&link);
            else if (step == u"end")
                hub.reset();
            else if (step == u"hub-all")
                hub->disconnect();
            else if (step == u"link-all")
                link.disconnect();
        }
        // The bytes must be written in every row: leaving out the signal for want of listeners
        // must not leave out the sending.
        if (sent) {
            QVERIFY(link.send("ab"));
            QCOMPARE(link.written, QList<QByteArray>{"ab"});
        } else {
            // The newline completes the unit; without it the parser would still be waiting and no
            // raw record would be due.
            link.feed("ab\n");
        }
        QTEST(heardAtHub, "heardAtHub");
        QTEST(heardAtLink, "heardAtLink");
    }

    void recordsPassThroughInLinkOrder()
    {
        CommHub hub;
        ScriptLink link;
        link.setConnected(true);
        hub.addLink(&link, QStringLiteral("card"));
        HubRecorder recorder(&hub);
        link.feed("t=1\n");
        // One fed line yields four events in a fixed order: the bytes on the wire, the raw unit,
        // its message and last the unit that joins both with a |. The newline is written as a
        // backslash and an n in the recorded text.
        QCOMPARE(recorder.events, (QStringList{"wire:t=1\\n", "raw:t=1\\n", "message:t=1", "unit:t=1\\n|t=1"}));
        // Every record of one stream carries that stream's source.
        for (const DataSource &source : recorder.sources) {
            QCOMPARE(source.linkId, QStringLiteral("card"));
            QCOMPARE(source.streamId, recorder.sources.at(0).streamId);
        }
        QCOMPARE(hub.sourceLink(recorder.sources.at(0)), &link);
        // Keeps the stream id and changes the link id alone. The lookup must then find nothing, so
        // the stream id by itself does not identify a link.
        DataSource foreign = recorder.sources.at(0);
        foreign.linkId = QStringLiteral("other");
        QCOMPARE(hub.sourceLink(foreign), nullptr);
    }

    void streamEndsNameTheirLink()
    {
        CommHub hub;
        ScriptLink link;
        link.setConnected(true);
        hub.addLink(&link, QStringLiteral("card"));
        // The test owns the parser and the link is given a plain pointer, so the stream is dropped
        // while the parser still exists.
        std::unique_ptr<Parser> peer = link.createStreamParser(QStringLiteral("h:1"));
        link.registerStream(peer.get(), QStringLiteral("h:1"));
        HubRecorder recorder(&hub);
        link.dropStream(peer.get());
        QCOMPARE(recorder.events, QStringList{"closed:card"});
        QCOMPARE(recorder.sources.at(0).endpoint, QStringLiteral("h:1"));
    }

    // Only h:1 has a registered stream, and with it the identity dev-7. For h:2 the endpoint is
    // still reported but the identity stays empty; a link-wide event has neither.
    void eventsCarryTheSourceOfTheirEndpoint_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("endpoint");
        QTest::addColumn<QString>("identity");
        QTest::newRow("error, endpoint with a stream") << "error" << "h:1" << "dev-7";
        QTest::newRow("warning, endpoint with a stream") << "warning" << "h:1" << "dev-7";
        QTest::newRow("info, endpoint with a stream") << "info" << "h:1" << "dev-7";
        QTest::newRow("error, endpoint without stream") << "error" << "h:2" << "";
        QTest::newRow("info, link-wide") << "info" << "" << "";
    }
    void eventsCarryTheSourceOfTheirEndpoint()
    {
        QFETCH(QString, kind);
        QFETCH(QString, endpoint);
        QFETCH(QString, identity);

        CommHub hub;
        ScriptLink link;
        link.setConnected(true);
        hub.addLink(&link, QStringLiteral("card"));
        std::unique_ptr<Parser> peer = link.createStreamParser(QStringLiteral("h:1"));
        link.registerStream(peer.get(), QStringLiteral("h:1"), QStringLiteral("dev-7"));
        HubRecorder recorder(&hub);

        const QString text = QStringLiteral("连接被拒绝");
        if (kind == u"error")
            Q_EMIT link.errorOccurred(text, endpoint);
        else if (kind == u"warning")
            Q_EMIT link.warningMessage(text, endpoint);
        else
            Q_EMIT link.infoMessage(text, endpoint);

        QCOMPARE(recorder.events, QStringList{kind + u':' + text});
        const DataSource &source = recorder.sources.at(0);
        QCOMPARE(source.linkId, QStringLiteral("card"));
        // Events carry no stream id, even where the endpoint has a stream. That stream lends its
        // identity and nothing more.
        QCOMPARE(source.streamId, quint64(0));
        QCOMPARE(source.endpoint, endpoint);
        QCOMPARE(source.deviceIdentity, identity);
        // The parser is declared after the link and so is destroyed before it; dropping the stream
        // first keeps the link from holding a pointer to a dead parser.
        link.dropStream(peer.get());
    }

    void connectionChangesAreAnnounced()
    {
        CommHub hub;
        ScriptLink link;
        hub.addLink(&link, QStringLiteral("card"));
        HubRecorder recorder(&hub);
        link.setConnected(true);
        // Connecting gives three events in this order: the link's own change, the overall state
        // and then the changed list.
        QCOMPARE(recorder.events, (QStringList{"connected:script", "state:1", "links"}));
        QCOMPARE(recorder.sources.at(0).linkId, QStringLiteral("card"));
        recorder.clear();
        hub.disconnectAll();
        QCOMPARE(recorder.events, (QStringList{"disconnected:script", "state:0", "links"}));
        QVERIFY(!hub.isConnected());
        recorder.clear();
        // A change in the ability to send is announced as a changed link list, without a
        // connection or state event.
        Q_EMIT link.canSendChanged();
        QCOMPARE(recorder.events, QStringList{"links"});
        // disconnectAll keeps the links registered.
        link.setConnected(true);
        // The link is found again without another addLink, so disconnectAll has ended the
        // connection but not the registration.
        QCOMPARE(hub.connectedLinks({}), QList<Link *>{&link});
    }

    // The second addLink for the same link must change nothing: the id stays "first" and no
    // further event follows.
    void aLinkIsRegisteredOnce()
    {
        CommHub hub;
        ScriptLink link;
        link.setConnected(true);
        HubRecorder recorder(&hub);
        hub.addLink(&link, QStringLiteral("first"));
        hub.addLink(&link, QStringLiteral("second"));
        QCOMPARE(link.id(), QStringLiteral("first"));
        QCOMPARE(recorder.events, QStringList{"links"});
        recorder.clear();
        link.feed("t=1\n");
        // If the relays had been connected twice, the one fed line would give two messages. The
        // anchored pattern leaves the other records of that line out of the count.
        QCOMPARE(recorder.events.filter(QRegularExpression("^message:")).size(), 1);
        // An empty id keeps the link's own.
        ScriptLink named;
        named.setId(QStringLiteral("own"));
        hub.addLink(&named, QString());
        QCOMPARE(named.id(), QStringLiteral("own"));
    }

    // Removal ends the relaying and leaves the link connected. There is no "disconnected" event,
    // since the link did not disconnect; the state goes to 0 because the hub has no connected link
    // left.
    void removedLinksAreSilentAndUntouched()
    {
        CommHub hub;
        ScriptLink link;
        link.setConnected(true);
        hub.addLink(&link, QStringLiteral("card"));
        HubRecorder recorder(&hub);
        hub.removeLink(&link);
        QCOMPARE(recorder.events, (QStringList{"state:0", "links"}));
        QVERIFY(link.isConnected());
        recorder.clear();
        link.feed("t=1\n");
        link.setConnected(false);
        QVERIFY(recorder.events.isEmpty());

        // A link never registered still gets both signals; null does nothing.
        ScriptLink stranger;
        // The events were cleared above and one pair is found after both calls, so the unknown
        // link gives the pair and null adds nothing.
        hub.removeLink(&stranger);
        hub.removeLink(nullptr);
        QCOMPARE(recorder.events, (QStringList{"state:0", "links"}));
    }

    void deletedLinksDropOut()
    {
        CommHub hub;
        ScriptLink kept;
        kept.setConnected(true);
        // Held by pointer so that the link can be deleted while it is registered and connected.
        auto doomed = std::make_unique<ScriptLink>();
        doomed->setConnected(true);
        hub.addLink(doomed.get(), QStringLiteral("a"));
        hub.addLink(&kept, QStringLiteral("b"));
        HubRecorder recorder(&hub);
        doomed.reset();
        // The state stays 1 because the other link is still connected. Unlike a link that
        // disconnects, a deleted one is not announced as disconnected.
        QCOMPARE(recorder.events, (QStringList{"state:1", "links"}));
        QCOMPARE(hub.connectedLinks({}), QList<Link *>{&kept});
        recorder.clear();
        kept.setConnected(false);
        QCOMPARE(recorder.events, (QStringList{"disconnected:script", "state:0", "links"}));
    }

    // The link is declared first and outlives the hub, the reverse of the other tests.
    void theHubsEndTouchesNoLink()
    {
        ScriptLink link;
        link.setConnected(true);
        QList<QString> seen;
        {
            auto hub = std::make_unique<CommHub>();
            hub->addLink(&link, QStringLiteral("card"));
            HubRecorder recorder(hub.get());
            hub.reset();
            QVERIFY(recorder.events.isEmpty());
        }
        QVERIFY(link.isConnected());
        QCOMPARE(link.id(), QStringLiteral("card"));
        // The link goes on without the hub.
        link.feed("t=1\n");
        link.setConnected(false);
    }

    // Parser and configuration are judged separately: an array as configuration becomes an empty
    // object while "modbus" is kept. A parser that is not text falls back to "line", as a missing
    // one does.
    void configureReadsTheProjectsParser_data()
    {
        QTest::addColumn<QJsonObject>("project");
        QTest::addColumn<QString>("parser");
        QTest::addColumn<QJsonObject>("config");
        const QJsonObject hex{{"header", "AA"}};
        QTest::newRow("missing") << QJsonObject{} << "line" << QJsonObject{};
        QTest::newRow("given") << QJsonObject{{"parser", "hex"}, {"parserConfig", hex}} << "hex" << hex;
        QTest::newRow("config not an object")
            << QJsonObject{{"parser", "modbus"}, {"parserConfig", QJsonArray{1}}} << "modbus" << QJsonObject{};
        QTest::newRow("parser not text") << QJsonObject{{"parser", 3}} << "line" << QJsonObject{};
    }
    void configureReadsTheProjectsParser()
    {
        QFETCH(QJsonObject, project);
        QFETCH(QString, parser);
        QFETCH(QJsonObject, config);
        CommHub hub;
        QCOMPARE(hub.inheritedParser(), QStringLiteral("line"));
        QVERIFY(hub.inheritedParserConfig().isEmpty());
        // Sets values that no row expects, so that the "missing" row proves a reset to the
        // defaults and not just an untouched hub.
        hub.configure(QJsonObject{{"parser", "hex_group"}, {"parserConfig", QJsonObject{{"x", 1}}}});
        hub.configure(project);
        QCOMPARE(hub.inheritedParser(), parser);
        QCOMPARE(hub.inheritedParserConfig(), config);
        QVERIFY(hub.virtualSerialPair());
        // With the hub as its parent, the pair is deleted together with the hub.
        QCOMPARE(hub.virtualSerialPair()->parent(), &hub);
    }

    // The token stays the same between calls until configure() starts a new run and replaces it.
    void sessionTokenLastsOneRun()
    {
        CommHub hub;
        const QString token = hub.mqttTopicSession();
        QVERIFY2(QRegularExpression("^[0-9a-f]{16}$").match(token).hasMatch(), qPrintable(token));
        QCOMPARE(hub.mqttTopicSession(), token);
        hub.configure({});
        const QString next = hub.mqttTopicSession();
        QVERIFY(QRegularExpression("^[0-9a-f]{16}$").match(next).hasMatch());
        QVERIFY(next != token);
        // A hub that was never configured has a token of full length too.
        QCOMPARE(CommHub().mqttTopicSession().size(), 16);
    }

    void rawBytesDecodeInTheSourcesEncoding()
    {
        DataSource source;
        // A default source decodes as UTF-8, where these three bytes form one character. The two
        // GBK bytes below stand for the same character, so the result depends on the source's
        // encoding and not on the bytes alone.
        QCOMPARE(CommHub::decodeRaw("\xE4\xBD\xA0", source), QStringLiteral("你"));
        source.encoding = QStringLiteral("gbk");
        QCOMPARE(CommHub::decodeRaw("\xC4\xE3", source), QStringLiteral("你"));
        source.encoding = QStringLiteral("ascii");
        // 0x80 lies outside ASCII and becomes one replacement character; the valid letter before
        // it is kept.
        QCOMPARE(CommHub::decodeRaw("a\x80", source), QStringLiteral("a\uFFFD"));
    }
};

TMSL_TEST_GUILESS_MAIN(TestCommHubTraffic)
#include "tst_comm_hub_traffic.moc"
