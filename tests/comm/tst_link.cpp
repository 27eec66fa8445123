/*
 * Feeds bytes by hand into a scripted link and compares the signals that come out, noted by a
 * recorder as lines of text, with an expected list. A chunk leaves first as wire bytes, then as
 * raw bytes, then as records and units, under a data source whose stream id tells which stream it
 * belongs to. Several tests break that path off from inside a slot by closing, re-parsing or
 * deleting the link. The later ones check the streams themselves: what opens and ends them, and
 * what a source says about them.
 */
#include "comm/link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/protocol/parser.h"
#include "core/text/hex_text.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/comm/support/modbus_crc.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Boundary = Link::Boundary;

// HEX frames "AA", length (whole frame), payload, additive checksum.
const char *const kSumByLength = R"J({"header":"AA","footer":"","lengthOffset":1,"lengthCovers":"整帧","checksum":"和校验"})J";

// A connected link in the parser mode.
std::unique_ptr<ScriptLink> connectedParserLink(const QString &mode = QStringLiteral("line"),
                                          const QJsonObject &config = {{QStringLiteral("separator"), QStringLiteral(",")}})
{
    auto link = std::make_unique<ScriptLink>();
    QString error;
    // qFatal ends the program here because QVERIFY contains a plain return and so cannot stand in
    // a function that returns a link.
    if (!link->setParser(mode, config, &error))
        qFatal("parser refused: %s", qPrintable(error));
    // The link is connected before a caller can attach a recorder, so the expected lists begin
    // with the first chunk and have no entry for this connection.
    link->setConnected(true);
    return link;
}

} // namespace

// Each private slot is a test, and a slot ending in _data supplies the rows its namesake runs
// through. No link is kept in the class: every test builds its own, so stream ids and buffered
// bytes cannot leak from one row into the next.
class TstLink : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // ---- Receive path ----

    void signalOrder_data()
    {
        // An expected entry is the signal's name, a colon and its content. A unit shows its bytes,
        // a bar and then the text of its record, with nothing after the bar when the bytes gave no
        // record.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QStringList>("expected");

        // The chunk goes out whole as wire and raw, then is cut at the line ends: a record and its
        // unit for each of the two lines. The left-over "c=" still becomes a unit, so the units
        // joined together give back the chunk.
        QTest::newRow("line unit with two records and trailing bytes")
            << "line" << QByteArray("a=1\nb=2\nc=")
            << QStringList{"wire:a=1\\nb=2\\nc=", "raw:a=1\\nb=2\\nc=", "message:a=1",     "unit:a=1\\n|a=1",
                           "message:b=2",         "unit:b=2\\n|b=2",   "unit:c=|"};
        // An unfinished line is published as a unit at once, but there is no message entry, since
        // the record waits for the line end.
        QTest::newRow("half a line") << "line" << QByteArray("temp=2")
                                     << QStringList{"wire:temp=2", "raw:temp=2", "unit:temp=2|"};
        // In a Modbus mode raw covers one frame, not the chunk: seven bytes with the checksum FF
        // 23, while the stray 01 03 shows up in wire alone. The register bytes 0A 0B are 0x0A0B,
        // hence reg0=2571.
        QTest::newRow("modbus master unit with trailing bytes")
            << "modbus" << withCrc("0103020A0B") + QByteArray::fromHex("0103")
            << QStringList{"wire:01 03 02 0A 0B FF 23 01 03", "raw:01 03 02 0A 0B FF 23",
                           "message:slave=1;fc=3;reg0=2571", "unit:01 03 02 0A 0B FF 23|slave=1;fc=3;reg0=2571"};
        // Two bytes are too short for a reply, so nothing follows the wire signal.
        QTest::newRow("reply that decodes to nothing")
            << "modbus" << QByteArray::fromHex("0103") << QStringList{"wire:01 03"};
    }
    void signalOrder()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, chunk);
        QFETCH(QStringList, expected);
        // The recorder has to be attached before feed, because the signals are emitted while feed
        // is still running.
        auto link = connectedParserLink(mode);
        LinkRecorder recorder(link.get());
        link->feed(chunk);
        QCOMPARE(recorder.events, expected);
        // Every signal of one chunk carries the same source.
        for (const DataSource &source : std::as_const(recorder.sources))
            QCOMPARE(source, recorder.sources.constFirst());
        // The loop has shown all sources to be equal, so looking at the first one settles it for
        // the whole chunk.
        QCOMPARE(recorder.sources.constFirst().parsesModbus, mode == u"modbus");
        QVERIFY(recorder.sources.constFirst().streamId != 0);
    }

    void answeringLinkPublishesUnitsWithoutRecords()
    {
        // With a slave attached, the modbus mode answers requests instead of decoding replies. The
        // request is therefore published as raw bytes and as a unit, but without a record, and its
        // source says that the stream does not parse Modbus.
        ScriptLink link;
        ModbusSlave slave(ModbusSlave::Settings{}, ModbusSlaveStore());
        link.setModbusSlave(&slave);
        QVERIFY(link.setParser(QStringLiteral("modbus"), {}));
        link.setConnected(true);
        QVERIFY(link.answersModbus());
        LinkRecorder recorder(&link);
        // A read request to slave 1 for two registers from address 0; withCrc appends C4 0B.
        link.feed(withCrc("010300000002"));
        QCOMPARE(recorder.events, (QStringList{"wire:01 03 00 00 00 02 C4 0B", "raw:01 03 00 00 00 02 C4 0B",
                                               "unit:01 03 00 00 00 02 C4 0B|"}));
        QVERIFY(!recorder.sources.constFirst().parsesModbus);
    }

    void slotThatClosesTheLinkEndsTheDelivery()
    {
        auto link = connectedParserLink();
        LinkRecorder recorder(link.get());
        // The slot closes the link from within the first message signal. The unit of that same
        // line and the whole second line must then stay unpublished, and the end of the stream
        // must be reported before the loss of the connection.
        connect(link.get(), &Link::messageReceived, link.get(), [&] { link->close(); }, Qt::SingleShotConnection);
        link->feed("a=1\nb=2\n");
        QCOMPARE(recorder.events,
                 (QStringList{"wire:a=1\\nb=2\\n", "raw:a=1\\nb=2\\n", "message:a=1", "closed:", "connected:0"}));
    }

    // While a record is published, the link lends the bytes rawReceived gave just before it: the
    // record's own in a Modbus mode, the unit's otherwise; nothing for a copy of the record.
    void recordBytesAreLentWhileTheRecordIsPublished_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("chunk");
        QTest::newRow("line, two records of one unit") << "line" << QByteArray("a=1\nb=2\n");
        QTest::newRow("line, one record") << "line" << QByteArray("a=1\n");
        // Two frames in one chunk show that the lent bytes move on with each record: first the
        // frame holding 0A 0B, then the one holding 0C 0D. In the line rows both records are lent
        // the same bytes, those of the whole unit.
        QTest::newRow("modbus, two records") << "modbus" << withCrc("0103020A0B") + withCrc("0103020C0D");
        QTest::newRow("modbus, trailing bytes") << "modbus" << withCrc("0103020A0B") + QByteArray::fromHex("0103");
    }
    void recordBytesAreLentWhileTheRecordIsPublished()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, chunk);
        auto link = connectedParserLink(mode);
        Link *target = link.get();
        // Holds what rawReceived delivered last. As that signal comes before the records it
        // belongs to, this is the value each lent array has to match.
        QByteArray lastRaw;
        QList<QByteArray> lent;
        int foreignLent = 0;
        connect(target, &Link::rawReceived, target, [&](const QByteArray &bytes) { lastRaw = bytes; });
        connect(target, &Link::messageReceived, target, [&](const Message &message) {
            // The link recognises the published record by its address and not by its content,
            // which is why the equal copy made below must get a null pointer.
            const QByteArray *bytes = target->recordBytesBeingPublished(message);
            // A null pointer is stored as "none", so that a missing loan appears in the list and
            // is counted after the feed.
            lent.append(bytes ? *bytes : QByteArray("none"));
            const Message copy = message;
            if (target->recordBytesBeingPublished(copy))
                ++foreignLent;
            // Inside a lambda a failed QCOMPARE returns from the lambda only. The test function
            // runs on, and its own checks follow the feed.
            QCOMPARE(lent.constLast(), lastRaw);
        });
        link->feed(chunk);
        // Without this check a chunk that gave no record would pass, as the slot with the
        // comparisons would not have run.
        QVERIFY(!lent.isEmpty());
        QCOMPARE(foreignLent, 0);
        QCOMPARE(lent.count(QByteArray("none")), 0);
    }

    // A slot that ends the stream while the link stays connected ends the delivery of the chunk
    // there, whichever signal it listens to and whether or not the stream parses Modbus.
    void slotThatEndsTheStreamEndsTheDelivery_data()
    {
        // Each expected list is the normal order of signals cut off right after the signal named
        // in the row, followed by the end of the stream. For "line, message", the unit of a=1 and
        // everything of b=2 are missing.
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QString>("signal");
        QTest::addColumn<QStringList>("expected");
        const QByteArray lines("a=1\nb=2\n");
        const QString wire = QStringLiteral("wire:a=1\\nb=2\\n");
        const QString raw = QStringLiteral("raw:a=1\\nb=2\\n");
        QTest::newRow("line, wire") << "line" << lines << "wire" << QStringList{wire, "closed:"};
        QTest::newRow("line, raw") << "line" << lines << "raw" << QStringList{wire, raw, "closed:"};
        QTest::newRow("line, message") << "line" << lines << "message"
                                       << QStringList{wire, raw, "message:a=1", "closed:"};
        QTest::newRow("line, unit") << "line" << lines << "unit"
                                    << QStringList{wire, raw, "message:a=1", "unit:a=1\\n|a=1", "closed:"};
        // The second reply gets the checksum 7C 81. Both replies appear in the wire entry, but the
        // second must not reach raw in any of these rows.
        const QByteArray replies = withCrc("0103020A0B") + withCrc("0103020C0D");
        const QString modbusWire = QStringLiteral("wire:01 03 02 0A 0B FF 23 01 03 02 0C 0D 7C 81");
        QTest::newRow("modbus, wire") << "modbus" << replies << "wire" << QStringList{modbusWire, "closed:"};
        QTest::newRow("modbus, raw") << "modbus" << replies << "raw"
                                     << QStringList{modbusWire, "raw:01 03 02 0A 0B FF 23", "closed:"};
        QTest::newRow("modbus, message")
            << "modbus" << replies << "message"
            << QStringList{modbusWire, "raw:01 03 02 0A 0B FF 23", "message:slave=1;fc=3;reg0=2571", "closed:"};
    }
    void slotThatEndsTheStreamEndsTheDelivery()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, chunk);
        QFETCH(QString, signal);
        QFETCH(QStringList, expected);
        auto link = connectedParserLink(mode);
        // The recorder is connected before the slot that ends the stream. Qt calls slots in the
        // order of connection, so the signal is logged ahead of the "closed:" it causes.
        LinkRecorder recorder(link.get());
        ScriptLink *target = link.get();
        // Setting a parser of the same mode is enough to end the stream, although the link stays
        // connected. The connections below are single-shot, so the slot acts once.
        const auto endStream = [target, mode] { target->setParser(mode, {}); };
        if (signal == u"wire")
            connect(target, &Link::wireReceived, target, endStream, Qt::SingleShotConnection);
        else if (signal == u"raw")
            connect(target, &Link::rawReceived, target, endStream, Qt::SingleShotConnection);
        else if (signal == u"message")
            connect(target, &Link::messageReceived, target, endStream, Qt::SingleShotConnection);
        else
            connect(target, &Link::unitReceived, target, endStream, Qt::SingleShotConnection);
        link->feed(chunk);
        QCOMPARE(recorder.events, expected);
        // Tells this case from a close: the stream has ended, but the connection has not.
        QVERIFY(link->isConnected());
    }

    // A read much larger than the link decodes at a time gives the records and bytes of the whole
    // read, in order; a slot that ends the stream in its middle ends the delivery of the rest.
    void largeReadDeliversEveryRecordInOrder()
    {
        // The value of t grows from 0 to 49 bytes and starts over, so line ends do not fall at
        // even steps. The lines come to 102390 bytes: 18000 fixed ones, 10890 digits and 73500 of
        // filler.
        QByteArray read;
        for (int i = 0; i < 3000; ++i)
            read += "n=" + QByteArray::number(i) + ",t=" + QByteArray(i % 50, 'x') + "\n";
        // An unfinished line at the end has to turn up in the wire bytes and in the units too,
        // though it yields no record.
        read += "n=";
        auto link = connectedParserLink();
        QByteArray wire;
        QByteArray units;
        QList<qint64> numbers;
        // Pieces are joined before they are compared, so the test holds however many signals the
        // link spreads the read over.
        connect(link.get(), &Link::wireReceived, link.get(), [&](const QByteArray &bytes) { wire += bytes; });
        connect(link.get(), &Link::unitReceived, link.get(), [&](const QByteArray &bytes) { units += bytes; });
        connect(link.get(), &Link::messageReceived, link.get(),
                [&](const Message &message) { numbers.append(message.value("n").toLongLong()); });
        link->feed(read);
        QCOMPARE(wire, read);
        QCOMPARE(units, read);
        QCOMPARE(numbers.size(), 3000);
        // The numbers must equal their own index. A lost, repeated or swapped record shows up here
        // even if the count is right.
        for (qsizetype i = 0; i < numbers.size(); ++i)
            QCOMPARE(numbers.at(i), i);

        auto closing = connectedParserLink();
        int messages = 0;
        // The slot stays connected after it has closed the link, so any record delivered later
        // would push the count past 2000.
        connect(closing.get(), &Link::messageReceived, closing.get(), [&] {
            if (++messages == 2000)
                closing->close();
        });
        closing->feed(read);
        QCOMPARE(messages, 2000);

        // The link is released from its unique_ptr because the slot deletes it while feed is still
        // on the call stack. The QPointer becomes null at that moment and serves as proof of the
        // deletion.
        QPointer<ScriptLink> deleted = connectedParserLink().release();
        connect(deleted.data(), &Link::messageReceived, deleted.data(), [&] { delete deleted.data(); });
        deleted->feed(read);
        QVERIFY(deleted.isNull());
    }

    void slotThatDeletesTheLinkEndsTheDelivery_data()
    {
        // One row for each signal during which the link can vanish. The last two are not raised by
        // incoming bytes but by a disconnection and by a send.
        QTest::addColumn<QString>("signal");
        QTest::newRow("wire") << "wire";
        QTest::newRow("raw") << "raw";
        QTest::newRow("first message") << "message";
        QTest::newRow("first unit") << "unit";
        QTest::newRow("stream closed on disconnection") << "closed";
        QTest::newRow("bytes sent") << "sent";
    }
    void slotThatDeletesTheLinkEndsTheDelivery()
    {
        QFETCH(QString, signal);
        QPointer<ScriptLink> link = connectedParserLink().release();
        // The peer's parser belongs to the test and outlives the link, which holds no more than a
        // registration of it.
        std::unique_ptr<Parser> peer = link->createStreamParser(QStringLiteral("a"));
        link->registerStream(peer.get(), QStringLiteral("a"));
        // Called for its effect: asking for the data source opens the default stream. With the
        // registered peer there are then two streams to announce on disconnection, and the second
        // must stay silent once the link is gone.
        link->dataSource();
        // Two endpoints make one send announce bytesSent twice, so the row "sent" can show that
        // the second announcement is dropped.
        link->endpoints = {QStringLiteral("x"), QStringLiteral("y")};
        int calls = 0;
        // The slot counts before it deletes. A second call would be a signal emitted after the
        // link's end, and the final comparison with 1 would catch it.
        const auto kill = [&] {
            ++calls;
            delete link.data();
        };
        if (signal == u"wire")
            connect(link.data(), &Link::wireReceived, kill);
        else if (signal == u"raw")
            connect(link.data(), &Link::rawReceived, kill);
        else if (signal == u"message")
            connect(link.data(), &Link::messageReceived, kill);
        else if (signal == u"unit")
            connect(link.data(), &Link::unitReceived, kill);
        else if (signal == u"closed")
            connect(link.data(), &Link::streamClosed, kill);
        else
            connect(link.data(), &Link::bytesSent, kill);
        if (signal == u"closed")
            link->setConnected(false);
        else if (signal == u"sent")
            QVERIFY(link->send("ping"));
        else
            link->feed("a=1\nb=2\nc");
        QVERIFY(link.isNull());
        QCOMPARE(calls, 1);
    }

    void slotThatDeletesTheLinkDuringAnIdleFlush()
    {
        QPointer<ScriptLink> link =
            connectedParserLink(QStringLiteral("hex"), objectFromJson(R"({"header":"AA55","footer":"","idleTimeout":20})")).release();
        // Nothing in this frame marks its end, so raw bytes are not published by feed but later by
        // the idle timer. The deletion thus happens in a timer call, with no feed on the stack.
        connect(link.data(), &Link::rawReceived, [&] { delete link.data(); });
        link->feed(QByteArray::fromHex("AA5501"));
        // QTRY_VERIFY keeps the event loop turning, without which the timer could not fire.
        QTRY_VERIFY(link.isNull());
    }

    void packetIsAWholeLine_data()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<QString>("terminator");
        // Each terminator is tried with and without being present in the datagram. Either way the
        // result must be one record, so a line end already there must not lead to an additional
        // empty one.
        QTest::newRow("without line end") << QByteArray("temp=25") << "\n";
        QTest::newRow("with line end") << QByteArray("temp=25\n") << "\n";
        QTest::newRow("without a two-byte terminator") << QByteArray("temp=25") << "\r\n";
        QTest::newRow("with a two-byte terminator") << QByteArray("temp=25\r\n") << "\r\n";
    }
    void packetIsAWholeLine()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(QString, terminator);
        auto link = connectedParserLink(QStringLiteral("line"), {{QStringLiteral("terminator"), terminator}});
        LinkRecorder recorder(link.get());
        // The datagram is fed twice to show that nothing is carried over. Without the packet
        // boundary, two pieces lacking a line end would run together as temp=25temp=25.
        link->feed(datagram, Boundary::Packet);
        link->feed(datagram, Boundary::Packet);
        QCOMPARE(recorder.only("message:"), (QStringList{"message:temp=25", "message:temp=25"}));
        // The unit is published as received, not with the terminator the decoding added.
        const QString unit = QStringLiteral("unit:") + LinkRecorder::text(datagram) + QStringLiteral("|temp=25");
        QCOMPARE(recorder.only("unit:"), (QStringList{unit, unit}));
    }

    void streamChunkWithoutLineEndWaitsForMore()
    {
        auto link = connectedParserLink();
        LinkRecorder recorder(link.get());
        // The counterpart to a packet: a chunk boundary says nothing about the end of a line, so
        // the record comes out when the line feed arrives on its own.
        link->feed("temp=25", Boundary::Chunk);
        QVERIFY(recorder.only("message:").isEmpty());
        link->feed("\n", Boundary::Chunk);
        QCOMPARE(recorder.only("message:"), QStringList{"message:temp=25"});
    }

    void idleTimeoutFlushesAnIncompleteFrame()
    {
        auto link = connectedParserLink(QStringLiteral("hex"), objectFromJson(R"({"header":"AA55","footer":"","idleTimeout":50})"));
        LinkRecorder recorder(link.get());
        QElapsedTimer clock;
        // The clock starts before the feed that starts the timer. The measured time therefore
        // includes the full time-out, and the lower limit of 50 ms holds.
        clock.start();
        link->feed(QByteArray::fromHex("AA5501"));
        // Directly after the feed just the wire signal is out; header and one byte wait in the
        // parser.
        QCOMPARE(recorder.events, QStringList{"wire:AA 55 01"});
        QTRY_COMPARE(recorder.only("raw:"), QStringList{"raw:AA 55 01"});
        // Never before the time-out; on a shared machine it may be late.
        QVERIFY2(clock.elapsed() >= 50, qPrintable(QString::number(clock.elapsed())));
        // The flush publishes the incomplete bytes as a unit without a record.
        QCOMPARE(recorder.only("unit:"), QStringList{"unit:AA 55 01|"});
    }

    void chunkBeforeExpiryRestartsTheIdleTimeout()
    {
        auto link = connectedParserLink(QStringLiteral("hex"), objectFromJson(R"({"header":"AA55","footer":"","idleTimeout":50})"));
        LinkRecorder recorder(link.get());
        link->feed(QByteArray::fromHex("AA5501"));
        // Waits for part of the 50 ms. If the second chunk did not restart the timer, the flush
        // would come about 20 ms after that chunk and fail the check on the clock below.
        QTest::qWait(30);
        QVERIFY(recorder.only("raw:").isEmpty());
        QElapsedTimer clock;
        clock.start();
        link->feed(QByteArray::fromHex("02"));
        // Both chunks come out as one piece, so the restart also kept the bytes already buffered.
        QTRY_COMPARE(recorder.only("raw:"), QStringList{"raw:AA 55 01 02"});
        QVERIFY2(clock.elapsed() >= 50, qPrintable(QString::number(clock.elapsed())));
    }

    void refusedParserChangesNothing()
    {
        auto link = connectedParserLink(QStringLiteral("line"), {{QStringLiteral("encoding"), QStringLiteral("GBK")}});
        LinkRecorder recorder(link.get());
        // Half a record is left in the parser on purpose, and the feed opens a stream. Both must
        // survive the two refusals.
        link->feed("a=");
        const quint64 stream = link->dataSource().streamId;
        QString error;
        // Two different reasons for a refusal: a mode that does not exist, and a known mode whose
        // encoding is a number instead of a string.
        QVERIFY(!link->setParser(QStringLiteral("nope"), {}, &error));
        QCOMPARE(error, QStringLiteral("未知解析模式: nope"));
        QVERIFY(!link->setParser(QStringLiteral("line"), {{QStringLiteral("encoding"), 5}}, &error));
        QCOMPARE(error, QStringLiteral("编码只能是 utf-8、gbk 或 ascii"));
        QCOMPARE(link->parserName(), QStringLiteral("line"));
        // The encoding was configured as "GBK" and is reported in lower case.
        QCOMPARE(link->textEncoding(), QStringLiteral("gbk"));
        QVERIFY(link->ownsStream(stream));
        QVERIFY(recorder.only("closed:").isEmpty());
        // The old parser kept what it had buffered.
        link->feed("1\n");
        QCOMPARE(recorder.only("message:"), QStringList{"message:a=1"});
    }

    void acceptedParserEndsTheDefaultStream()
    {
        auto link = connectedParserLink();
        LinkRecorder recorder(link.get());
        // Asking for the source opens the default stream without any bytes. Otherwise there would
        // be no stream for the new parser to end.
        const quint64 before = link->dataSource().streamId;
        QVERIFY(link->setParser(QStringLiteral("modbus"), {}));
        QCOMPARE(recorder.only("closed:"), QStringList{"closed:"});
        // The notice carries the id of the stream that ended, not that of its successor, so a
        // listener can match it to what it holds.
        QCOMPARE(recorder.sources.constLast().streamId, before);
        QVERIFY(!link->ownsStream(before));
        // Ids grow from one stream to the next, so an old id cannot be mistaken for the new
        // stream.
        QVERIFY(link->dataSource().streamId > before);
        QVERIFY(link->dataSource().parsesModbus);
    }

    void frameNoticesArePassedOn()
    {
        auto link = connectedParserLink(QStringLiteral("hex"), objectFromJson(kSumByLength));
        LinkRecorder recorder(link.get());
        // Both frames have length 4 and payload 05, so the checksum must be AA + 04 + 05 = B3. The
        // first frame ends in 00 and is rejected; the second ends in B3 and goes on as raw bytes
        // and a unit.
        link->feed(QByteArray::fromHex("AA040500AA0405B3"));
        QCOMPARE(recorder.events, (QStringList{"wire:AA 04 05 00 AA 04 05 B3", "rejected:2:AA 04 05 00", "raw:AA 04 05 B3",
                                               "unit:AA 04 05 B3|"}));
    }

    // ---- Streams ----

    void emptyChunkMakesNoStreamAndNoSignal()
    {
        auto link = connectedParserLink();
        LinkRecorder recorder(link.get());
        link->feed(QByteArray());
        link->feed(QByteArray(), Boundary::Packet);
        QVERIFY(recorder.events.isEmpty());
        // An id of 0 means that no stream exists. Looking up an endpoint does not open one, in
        // contrast to dataSource.
        QCOMPARE(link->streamIdForEndpoint(QString()), quint64(0));
    }

    void registeringAgainStartsAFreshStream()
    {
        auto link = connectedParserLink();
        LinkRecorder recorder(link.get());
        std::unique_ptr<Parser> peer = link->createStreamParser(QStringLiteral("10.0.0.2:502"));
        QVERIFY(peer);
        // The stream is tied to the parser object, which the test keeps owning. The third
        // argument, the device identity, is optional.
        link->registerStream(peer.get(), QStringLiteral("10.0.0.2:502"), QStringLiteral("dev-7"));
        const quint64 first = link->streamIdForEndpoint(QStringLiteral("10.0.0.2:502"));
        QVERIFY(first != 0);
        QVERIFY(link->ownsStream(first, QStringLiteral("10.0.0.2:502")));
        // With an endpoint given, ownsStream demands that id and endpoint belong together; a valid
        // id under another endpoint is refused.
        QVERIFY(!link->ownsStream(first, QStringLiteral("10.0.0.3:502")));
        // Registering the same parser again ends its stream first. The notice still names the old
        // id and dev-7, though the new registration brings no identity.
        link->registerStream(peer.get(), QStringLiteral("10.0.0.2:502"));
        QCOMPARE(recorder.events, QStringList{"closed:10.0.0.2:502"});
        QCOMPARE(recorder.sources.constFirst().streamId, first);
        QCOMPARE(recorder.sources.constFirst().deviceIdentity, QStringLiteral("dev-7"));
        const quint64 second = link->streamIdForEndpoint(QStringLiteral("10.0.0.2:502"));
        QVERIFY(second > first);
        QVERIFY(!link->ownsStream(first));
        // The stream is dropped by its parser, which gives the second closing notice and frees the
        // endpoint's entry.
        link->dropStream(peer.get());
        QCOMPARE(recorder.only("closed:").size(), 2);
        QCOMPARE(recorder.sources.constLast().streamId, second);
        QCOMPARE(link->streamIdForEndpoint(QStringLiteral("10.0.0.2:502")), quint64(0));
    }

    void disconnectionAnnouncesEveryStreamOnce()
    {
        auto link = connectedParserLink();
        LinkRecorder recorder(link.get());
        // The default stream is opened by data and the other two by registration, so the
        // disconnection has streams of both kinds to end.
        link->feed("a=1\n");
        const quint64 defaultStream = recorder.sources.constFirst().streamId;
        std::unique_ptr<Parser> a = link->createStreamParser(QStringLiteral("a"));
        std::unique_ptr<Parser> b = link->createStreamParser(QStringLiteral("b"));
        link->registerStream(a.get(), QStringLiteral("a"));
        link->registerStream(b.get(), QStringLiteral("b"));
        const quint64 streamA = link->streamIdForEndpoint(QStringLiteral("a"));
        const quint64 streamB = link->streamIdForEndpoint(QStringLiteral("b"));
        // Both lists are emptied together, so that the indexes below count from the disconnection
        // on.
        recorder.events.clear();
        recorder.sources.clear();
        link->setConnected(false);
        // Streams end before the connection state is announced: the default one first, then the
        // peers in the order they were registered.
        QCOMPARE(recorder.events, (QStringList{"closed:", "closed:a", "closed:b", "connected:0"}));
        QCOMPARE(recorder.sources.at(0).streamId, defaultStream);
        QCOMPARE(recorder.sources.at(1).streamId, streamA);
        QCOMPARE(recorder.sources.at(2).streamId, streamB);
        // Dropping a peer after the disconnection announces nothing more.
        link->dropStream(a.get());
        QCOMPARE(recorder.events.size(), 4);
        link->setConnected(true);
        link->feed("a=2\n");
        const quint64 after = recorder.sources.constLast().streamId;
        // The new default stream gets an id above all those of the earlier connection, so ids are
        // not used twice after a reconnection.
        QVERIFY(after > streamB);
        QVERIFY(!link->ownsStream(defaultStream));
    }

    void eventSourceNeverCarriesAStream()
    {
        auto link = connectedParserLink(QStringLiteral("line"), {{QStringLiteral("encoding"), QStringLiteral("GBK")}});
        link->setId(QStringLiteral("card1"));
        // A null id is ignored, and the link goes on calling itself card1.
        link->setId(QString());
        // This opens a default stream. The id of 0 checked below therefore comes from eventSource
        // itself and not from the lack of a stream.
        link->feed("a=1\n");
        DataSource source = link->eventSource(QString());
        QCOMPARE(source.linkId, QStringLiteral("card1"));
        QCOMPARE(source.endpoint, QString());
        QCOMPARE(source.streamId, quint64(0));
        QCOMPARE(source.encoding, QStringLiteral("gbk"));
        QVERIFY(!source.parsesModbus);

        std::unique_ptr<Parser> peer = link->createStreamParser(QStringLiteral("p"));
        link->registerStream(peer.get(), QStringLiteral("p"), QStringLiteral("id-p"));
        source = link->eventSource(QStringLiteral("p"));
        QCOMPARE(source.endpoint, QStringLiteral("p"));
        QCOMPARE(source.streamId, quint64(0));
        QCOMPARE(source.deviceIdentity, QStringLiteral("id-p"));
        // An endpoint without a stream keeps the name it was asked for, but has no device
        // identity, since that comes from the registration.
        source = link->eventSource(QStringLiteral("q"));
        QCOMPARE(source.endpoint, QStringLiteral("q"));
        QCOMPARE(source.deviceIdentity, QString());

        // From now on the call without an argument stands for "p", and the identity registered for
        // that endpoint is found through the default name as well.
        link->defaultEndpointText = QStringLiteral("p");
        QCOMPARE(link->eventSource().endpoint, QStringLiteral("p"));
        QCOMPARE(link->eventSource().deviceIdentity, QStringLiteral("id-p"));
    }

    void namesEventSourceAsEventSourceWouldName_data()
    {
        QTest::addColumn<QString>("asked");
        QTest::addColumn<QString>("defaultEndpoint");
        QTest::addColumn<QString>("changedField");
        QTest::addColumn<bool>("names");

        // A row says which endpoint is asked for, what the link's default is and which single
        // field of the source is altered before the question. Rows that alter nothing expect a
        // match.
        QTest::newRow("its own source") << "p" << "" << "" << true;
        QTest::newRow("the default endpoint's own source") << "" << "p" << "" << true;
        QTest::newRow("an endpoint without a stream") << "q" << "" << "" << true;
        QTest::newRow("the single-peer default") << "" << "" << "" << true;
        QTest::newRow("another link id") << "p" << "" << "linkId" << false;
        QTest::newRow("another endpoint") << "p" << "" << "endpoint" << false;
        QTest::newRow("another device") << "p" << "" << "deviceIdentity" << false;
        // No stream serves "q", so its true source has no identity, and one that claims an
        // identity must be turned down.
        QTest::newRow("a device where no stream serves") << "q" << "" << "deviceIdentity" << false;
        QTest::newRow("the default endpoint's device changed") << "" << "p" << "deviceIdentity" << false;
    }

    void namesEventSourceAsEventSourceWouldName()
    {
        QFETCH(QString, asked);
        QFETCH(QString, defaultEndpoint);
        QFETCH(QString, changedField);
        QFETCH(bool, names);
        auto link = connectedParserLink();
        link->setId(QStringLiteral("card1"));
        std::unique_ptr<Parser> peer = link->createStreamParser(QStringLiteral("p"));
        link->registerStream(peer.get(), QStringLiteral("p"), QStringLiteral("id-p"));
        link->defaultEndpointText = defaultEndpoint;
        // The link builds the source itself, so an unaltered one must match. namesEventSource has
        // to agree with what eventSource would return for the same endpoint.
        DataSource source = link->eventSource(asked);
        if (changedField == u"linkId")
            source.linkId = QStringLiteral("card2");
        else if (changedField == u"endpoint")
            source.endpoint = QStringLiteral("r");
        else if (changedField == u"deviceIdentity")
            source.deviceIdentity = QStringLiteral("id-other");
        QCOMPARE(link->namesEventSource(source, asked), names);
        // The stream, the id and the default endpoint are what make the source: each change is seen.
        if (names) {
            // Renaming the link makes the untouched source outdated. A link that remembered its
            // earlier answer would still say yes here.
            link->setId(QStringLiteral("card2"));
            QVERIFY(!link->namesEventSource(source, asked));
        }
    }

    void textEncoding_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QByteArray>("config");
        QTest::addColumn<QString>("encoding");
        QTest::newRow("line GBK") << "line" << QByteArray(R"({"encoding":"GBK"})") << "gbk";
        QTest::newRow("line ascii") << "line" << QByteArray(R"({"encoding":"ascii"})") << "ascii";
        QTest::newRow("line without encoding") << "line" << QByteArray("{}") << "utf-8";
        // The hex and modbus modes do not take over a configured encoding: with gbk in the
        // configuration they still report utf-8.
        QTest::newRow("hex") << "hex" << QByteArray(R"({"encoding":"gbk"})") << "utf-8";
        QTest::newRow("modbus") << "modbus" << QByteArray(R"({"encoding":"gbk"})") << "utf-8";
    }
    void textEncoding()
    {
        QFETCH(QString, mode);
        QFETCH(QByteArray, config);
        QFETCH(QString, encoding);
        auto link = connectedParserLink(mode, objectFromJson(config.constData()));
        QCOMPARE(link->textEncoding(), encoding);
        // The encoding has to be the same whether it is asked of the link or read from a data
        // source.
        QCOMPARE(link->dataSource().encoding, encoding);
    }

    void frameProgressFollowsTheStreamParser()
    {
        auto link = connectedParserLink(QStringLiteral("hex"), objectFromJson(kSumByLength));
        link->feed(QByteArray::fromHex("AA0405"));
        const quint64 stream = link->dataSource().streamId;
        // Three bytes have arrived, and the length byte 04 sets the whole frame to four, hence 3
        // of 4.
        QCOMPARE(link->frameProgress(stream), (FrameProgress{3, 4}));
        // An id that belongs to no stream gives an empty progress, not that of the default stream.
        QCOMPARE(link->frameProgress(stream + 1000), FrameProgress());
    }
};

// The class with Q_OBJECT is defined in a source file, so its moc output has to be included after
// it for the test slots to be found.
TMSL_TEST_GUILESS_MAIN(TstLink)
#include "tst_link.moc"
