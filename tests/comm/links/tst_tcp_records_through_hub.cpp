// The records of one device stream through a TCP client link and the hub, however the stream is
// cut by the network and however the hub's listeners take them (record by record, in batches, or
// both at once): the messages, their bytes and the order of the signals, compared with the line
// parser over the whole stream at once.

#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "comm/modbus/modbus_master.h"
#include "core/protocol/line_parser.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <algorithm>
#include <functional>
#include <memory>
#include <optional>

using namespace tmsl;

namespace {

// Lines with records, among them odd ones, and a long run of empty lines (no records) that spans
// more than one decoding piece of a large read.
QByteArray deviceStream()
{
    QByteArray stream;
    for (int i = 0; i < 250; ++i) {
        stream += "temp=" + QByteArray::number(200 + i % 37) + ",hum=40.5,st=OK\n";
        if (i % 17 == 5)
            stream += "lone\n";
        if (i % 29 == 11)
            stream += ",=,\n\r\n";
        if (i == 120)
            stream += QByteArray(5000, '\n');
    }
    stream += "t=1\r\nx=1,x=2\nlone\n";
    return stream;
}

// What the hub emitted, in order: "raw", "message" or "unit", with bytes and message text; a
// record of a batch is written as its message followed by its unit, as the two signals give it.
struct HubEvent {
    QString kind;
    QByteArray bytes;
    QString message;
    quint64 stream = 0;
};

// How a listener takes the hub's records.
enum class Listening { RecordByRecord, InBatches };

// Appends what the hub emits to events, taking records as listening says. A batch listener takes
// from unitReceived the records the hub hands on one by one; batches counts the batches it got.
// afterRecord, when given, runs after each record with the number of records heard so far.
void listen(CommHub &hub, QObject *context, Listening listening, QList<HubEvent> &events, int *batches = nullptr,
            std::function<void(int)> afterRecord = {})
{
    auto records = std::make_shared<int>(0);
    const auto heardRecord = [records, afterRecord] {
        ++*records;
        if (afterRecord)
            afterRecord(*records);
    };
    QObject::connect(&hub, &CommHub::rawReceived, context,
                     [&events](const QByteArray &bytes, const DataSource &source) {
                         events.append({QStringLiteral("raw"), bytes, QString(), source.streamId});
                     });
    if (listening == Listening::RecordByRecord) {
        QObject::connect(&hub, &CommHub::messageReceived, context,
                         [&events](const Message &message, const DataSource &source) {
                             events.append({QStringLiteral("message"), QByteArray(), LinkRecorder::text(message),
                                            source.streamId});
                         });
    } else {
        QObject::connect(&hub, &CommHub::recordsReceived, context,
                         [&events, batches, heardRecord](RecordBatch &records, const DataSource &source) {
                             if (batches)
                                 ++*batches;
                             while (const DecodedRecord *record = records.next()) {
                                 const QString message = LinkRecorder::text(record->message);
                                 events.append({QStringLiteral("message"), QByteArray(), message, source.streamId});
                                 events.append({QStringLiteral("unit"), record->frame, message, source.streamId});
                                 heardRecord();
                             }
                         });
    }
    QObject::connect(&hub, &CommHub::unitReceived, context,
                     [&events, listening, heardRecord](const QByteArray &bytes, const Message &message,
                                                       const DataSource &source) {
                         const QString text = LinkRecorder::text(message);
                         if (listening == Listening::InBatches && !message.isEmpty())
                             events.append({QStringLiteral("message"), QByteArray(), text, source.streamId});
                         events.append({QStringLiteral("unit"), bytes, text, source.streamId});
                         if (!message.isEmpty())
                             heardRecord();
                     });
}

// A device on a loopback port and a TCP client link to it, registered in the hub as "tcp1".
struct LoopbackDevice {
    QTcpServer server;
    CommHub hub;
    std::unique_ptr<TcpClientLink> link;
    std::unique_ptr<QTcpSocket> peer;

    bool start()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            return false;
        link = std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        hub.addLink(link.get(), QStringLiteral("tcp1"));
        link->connectTo(QStringLiteral("127.0.0.1"), server.serverPort());
        QElapsedTimer clock;
        clock.start();
        while (!(link->isConnected() && server.hasPendingConnections()) && clock.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        if (!link->isConnected() || !server.hasPendingConnections())
            return false;
        peer.reset(server.nextPendingConnection());
        return true;
    }

    // Writes the stream in pieces of step bytes (0: at once), letting the link read each.
    void write(const QByteArray &stream, qsizetype step)
    {
        step = step > 0 ? step : stream.size();
        for (qsizetype at = 0; at < stream.size(); at += step) {
            peer->write(stream.mid(at, step));
            peer->flush();
            QCoreApplication::processEvents();
        }
    }
};

// The messages of the line parser over the whole stream, in order.
QStringList referenceMessages(const QByteArray &stream)
{
    QStringList messages;
    LineParser reference{LineFrameConfig{}};
    for (const DecodedRecord &record : reference.decodeRecords(stream))
        messages.append(LinkRecorder::text(record.message));
    return messages;
}

} // namespace

Q_DECLARE_METATYPE(Listening)

class TestTcpRecordsThroughHub : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordsAndTheirBytesDoNotDependOnHowTheStreamIsCut_data()
    {
        QTest::addColumn<int>("chunk");
        // Every listener of the run: one of these, or one of each.
        QTest::addColumn<QList<Listening>>("listeners");
        const QList<Listening> oneByOne{Listening::RecordByRecord};
        const QList<Listening> inBatches{Listening::InBatches};
        const QList<Listening> both{Listening::RecordByRecord, Listening::InBatches};
        const QList<std::pair<const char *, int>> chunks{
            {"one byte at a time", 1}, {"7 bytes", 7},   {"100 bytes", 100}, {"a TCP segment", 1460},
            {"beyond a decoding piece", 9000}, {"all at once", 0}};
        for (const auto &[name, chunk] : chunks) {
            QTest::newRow(name) << chunk << oneByOne;
            QTest::addRow("%s, in batches", name) << chunk << inBatches;
            QTest::addRow("%s, both ways", name) << chunk << both;
        }
    }
    void recordsAndTheirBytesDoNotDependOnHowTheStreamIsCut()
    {
        QFETCH(int, chunk);
        QFETCH(QList<Listening>, listeners);
        const QByteArray stream = deviceStream();

        // The reference: every record of the whole stream and the bytes from the previous
        // record's end to its own.
        QStringList expectedMessages;
        QList<QByteArray> expectedBytes;
        LineParser reference{LineFrameConfig{}};
        qint64 previousEnd = 0;
        for (const DecodedRecord &record : reference.decodeRecords(stream)) {
            expectedMessages.append(LinkRecorder::text(record.message));
            expectedBytes.append(stream.mid(previousEnd, record.end - previousEnd));
            previousEnd = record.end;
        }
        QVERIFY(expectedMessages.size() > 250);

        LoopbackDevice device;
        QVERIFY(device.start());
        QList<QList<HubEvent>> heard(listeners.size());
        int batches = 0;
        for (qsizetype i = 0; i < listeners.size(); ++i)
            listen(device.hub, this, listeners.at(i), heard[i], &batches);
        device.write(stream, chunk);
        const QByteArray &delivered = stream;
        const auto deliveredSize = [&] {
            qsizetype size = 0;
            for (const HubEvent &event : heard.constFirst())
                size += event.kind == u"raw" ? event.bytes.size() : 0;
            return size;
        };
        QTRY_COMPARE(deliveredSize(), delivered.size());
        const quint64 streamId = device.link->dataSource().streamId;
        QVERIFY(streamId != 0);
        // A batch listener alone gets its records in batches; beside a listener of single records
        // it gets them one by one.
        if (listeners == QList<Listening>{Listening::InBatches})
            QVERIFY(batches > 0);
        else
            QCOMPARE(batches, 0);

        for (const QList<HubEvent> &events : std::as_const(heard)) {
            // Every unit: its raw bytes first, then message and unit for each record in turn, then the
            // unit of the lines after its last record, if any. The bytes of each unit add up to it.
            QByteArray raw;
            QByteArray units;
            qsizetype record = 0;
            QByteArray unit;
            QByteArray unitBytes;
            for (qsizetype i = 0; i < events.size(); ++i) {
                const HubEvent &event = events.at(i);
                QCOMPARE(event.stream, streamId);
                if (event.kind == u"raw") {
                    QCOMPARE(unitBytes, unit);
                    unit = event.bytes;
                    unitBytes.clear();
                    raw += event.bytes;
                    continue;
                }
                QVERIFY2(!unit.isEmpty(), "a record before the raw bytes of its unit");
                if (event.kind == u"message") {
                    QVERIFY(record < expectedMessages.size());
                    QCOMPARE(event.message, expectedMessages.at(record));
                    QVERIFY(i + 1 < events.size());
                    const HubEvent &next = events.at(i + 1);
                    QCOMPARE(next.kind, QStringLiteral("unit"));
                    QCOMPARE(next.message, event.message);
                    // Line-aligned units: the record's bytes end where the reference's do and start at
                    // a line boundary at or after the previous record's end.
                    QVERIFY(!next.bytes.isEmpty());
                    QVERIFY2(expectedBytes.at(record).endsWith(next.bytes), qPrintable(LinkRecorder::text(next.bytes)));
                    unitBytes += next.bytes;
                    units += next.bytes;
                    ++record;
                    ++i;
                    continue;
                }
                // The lines after the unit's last record close the unit.
                QCOMPARE(event.kind, QStringLiteral("unit"));
                QCOMPARE(event.message, QString());
                QVERIFY(!event.bytes.isEmpty());
                unitBytes += event.bytes;
                units += event.bytes;
                QVERIFY(i + 1 == events.size() || events.at(i + 1).kind == u"raw");
            }
            QCOMPARE(unitBytes, unit);
            QCOMPARE(record, expectedMessages.size());
            QCOMPARE(raw, delivered);
            QCOMPARE(units, delivered);
        }
        // Listening both ways at once, each listener hears the same signals in the same order.
        for (qsizetype i = 1; i < heard.size(); ++i) {
            QCOMPARE(heard.at(i).size(), heard.constFirst().size());
            for (qsizetype at = 0; at < heard.at(i).size(); ++at) {
                const HubEvent &event = heard.at(i).at(at);
                const HubEvent &first = heard.constFirst().at(at);
                QCOMPARE(event.kind, first.kind);
                QCOMPARE(event.bytes, first.bytes);
                QCOMPARE(event.message, first.message);
            }
        }
    }

    // A listener that answers a record: the answer's bytesSent comes between that record and the
    // next, however the records are taken.
    void aSendBetweenRecordsStaysBetweenThem_data()
    {
        QTest::addColumn<Listening>("listening");
        QTest::newRow("record by record") << Listening::RecordByRecord;
        QTest::newRow("in batches") << Listening::InBatches;
    }
    void aSendBetweenRecordsStaysBetweenThem()
    {
        QFETCH(Listening, listening);
        const QByteArray stream = deviceStream();
        const QStringList expected = referenceMessages(stream);
        LoopbackDevice device;
        QVERIFY(device.start());
        QList<HubEvent> events;
        int batches = 0;
        // The answer goes out right after the third record.
        listen(device.hub, this, listening, events, &batches, [&](int records) {
            if (records == 3)
                device.link->send("ack\n");
        });
        connect(&device.hub, &CommHub::bytesSent, this,
                [&](const QByteArray &bytes) { events.append({QStringLiteral("sent"), bytes, QString(), 0}); });
        // Written at once, so that the third and fourth records share a unit.
        device.write(stream, 0);
        const auto isMessage = [](const HubEvent &event) { return event.kind == u"message"; };
        QTRY_COMPARE(std::count_if(events.cbegin(), events.cend(), isMessage), expected.size());
        QStringList heard;
        for (const HubEvent &event : std::as_const(events)) {
            if (event.kind == u"message")
                heard.append(event.message);
            else if (event.kind == u"sent")
                heard.append(QStringLiteral("sent:") + LinkRecorder::text(event.bytes));
        }
        QStringList wanted = expected;
        wanted.insert(3, QStringLiteral("sent:ack\\n"));
        QCOMPARE(heard, wanted);
        QCOMPARE(batches > 0, listening == Listening::InBatches);
    }

    // A listener that joins the hub's record signals in the midst of a batch hears every later
    // record, as it would had each record come with its own signals; the batch listener still
    // hears them all, in order.
    void aListenerJoiningAmidABatchHearsEveryLaterRecord()
    {
        const QByteArray stream = deviceStream();
        const QStringList expected = referenceMessages(stream);
        LoopbackDevice device;
        QVERIFY(device.start());
        QList<HubEvent> events;
        int batches = 0;
        QStringList joined;
        QObject late;
        listen(device.hub, this, Listening::InBatches, events, &batches, [&](int records) {
            if (records == 5)
                connect(&device.hub, &CommHub::messageReceived, &late,
                        [&](const Message &message) { joined.append(LinkRecorder::text(message)); });
        });
        device.write(stream, 0);
        QTRY_COMPARE(joined.size(), expected.size() - 5);
        QCOMPARE(joined, expected.mid(5));
        QStringList heard;
        for (const HubEvent &event : std::as_const(events)) {
            if (event.kind == u"message")
                heard.append(event.message);
        }
        QCOMPARE(heard, expected);
        QVERIFY(batches > 0);
    }

    // Closing the connection while taking a record of a batch ends the records there.
    void closingAmidABatchEndsItsRecords_data()
    {
        QTest::addColumn<Listening>("listening");
        QTest::newRow("record by record") << Listening::RecordByRecord;
        QTest::newRow("in batches") << Listening::InBatches;
    }
    void closingAmidABatchEndsItsRecords()
    {
        QFETCH(Listening, listening);
        const QByteArray stream = deviceStream();
        const QStringList expected = referenceMessages(stream);
        LoopbackDevice device;
        QVERIFY(device.start());
        QList<HubEvent> events;
        bool closed = false;
        listen(device.hub, this, listening, events, nullptr, [&](int records) {
            if (records == 2) {
                device.link->close();
                closed = true;
            }
        });
        device.write(stream, 0);
        QTRY_VERIFY(closed);
        QCoreApplication::processEvents();
        QStringList heard;
        for (const HubEvent &event : std::as_const(events)) {
            if (event.kind == u"message")
                heard.append(event.message);
        }
        QCOMPARE(heard, expected.first(2));
        // Nothing of the unit follows the record that closed it.
        QCOMPARE(events.constLast().kind, QStringLiteral("unit"));
        QCOMPARE(events.constLast().message, expected.at(1));
    }

    // A listener that joins the link's own record signals between the hub's two signals of a
    // record hears that record's unit and every later one, and the hub's listener still hears each
    // record's message followed by its unit.
    void aLinkListenerJoiningAmidARecordHearsItsUnit()
    {
        const QByteArray stream = deviceStream();
        const QStringList expected = referenceMessages(stream);
        LoopbackDevice device;
        QVERIFY(device.start());
        QList<HubEvent> events;
        listen(device.hub, this, Listening::RecordByRecord, events);
        QStringList joined;
        QObject late;
        int messages = 0;
        connect(&device.hub, &CommHub::messageReceived, this, [&] {
            if (++messages == 5)
                connect(device.link.get(), &Link::unitReceived, &late, [&](const QByteArray &, const Message &message) {
                    if (!message.isEmpty())
                        joined.append(LinkRecorder::text(message));
                });
        });
        device.write(stream, 0);
        QTRY_COMPARE(joined.size(), expected.size() - 4);
        QCOMPARE(joined, expected.mid(4));
        QStringList heard;
        for (qsizetype i = 0; i < events.size(); ++i) {
            if (events.at(i).kind != u"message")
                continue;
            heard.append(events.at(i).message);
            QVERIFY(i + 1 < events.size());
            QCOMPARE(events.at(i + 1).kind, QStringLiteral("unit"));
            QCOMPARE(events.at(i + 1).message, events.at(i).message);
        }
        QCOMPARE(heard, expected);
    }

    // A Modbus master of a line link that awaits a reply hears every line record, so a line that
    // reads as its reply completes the request; meanwhile the records go one signal at a time.
    void aMasterAwaitingAReplyHearsLineRecords()
    {
        LoopbackDevice device;
        QVERIFY(device.start());
        QList<HubEvent> events;
        int batches = 0;
        listen(device.hub, this, Listening::InBatches, events, &batches);
        ModbusRequest request;
        request.slave = 1;
        request.function = 3;
        request.address = 100;
        std::optional<ModbusResult> result;
        ModbusMaster *master = device.link->modbusMaster();
        master->enqueue(request, 5000, ModbusMaster::Priority::Command,
                        [&](const ModbusResult &done) { result = done; });
        QTRY_VERIFY(master->hasRequestInFlight());
        device.write("temp=1\nslave=1,fc=3,start=100,hr100=7\n", 0);
        QTRY_VERIFY(result.has_value());
        QVERIFY2(result->ok, qPrintable(result->error));
        QCOMPARE(batches, 0);
        const auto isMessage = [](const HubEvent &event) { return event.kind == u"message"; };
        QCOMPARE(std::count_if(events.cbegin(), events.cend(), isMessage), 2);
    }
};

TMSL_TEST_GUILESS_MAIN(TestTcpRecordsThroughHub)
#include "tst_tcp_records_through_hub.moc"
