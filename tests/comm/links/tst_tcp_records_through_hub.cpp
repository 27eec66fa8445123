// The records of one device stream through a TCP client link and the hub, however the stream is
// cut by the network: the messages, their bytes and the order of the signals, compared with the
// line parser over the whole stream at once.

#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "core/protocol/line_parser.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <memory>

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

// What the hub emitted, in order: "raw", "message" or "unit", with bytes and message text.
struct HubEvent {
    QString kind;
    QByteArray bytes;
    QString message;
    quint64 stream = 0;
};

} // namespace

class TestTcpRecordsThroughHub : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordsAndTheirBytesDoNotDependOnHowTheStreamIsCut_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one byte at a time") << 1;
        QTest::newRow("7 bytes") << 7;
        QTest::newRow("100 bytes") << 100;
        QTest::newRow("a TCP segment") << 1460;
        QTest::newRow("beyond a decoding piece") << 9000;
        QTest::newRow("all at once") << 0;
    }
    void recordsAndTheirBytesDoNotDependOnHowTheStreamIsCut()
    {
        QFETCH(int, chunk);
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

        QTcpServer server;
        QVERIFY(server.listen(QHostAddress::LocalHost, 0));
        CommHub hub;
        TcpClientLink link(nullptr, QStringLiteral("127.0.0.1:%1").arg(server.serverPort()));
        hub.addLink(&link, QStringLiteral("tcp1"));
        QList<HubEvent> events;
        connect(&hub, &CommHub::rawReceived, this, [&](const QByteArray &bytes, const DataSource &source) {
            events.append({QStringLiteral("raw"), bytes, QString(), source.streamId});
        });
        connect(&hub, &CommHub::messageReceived, this, [&](const Message &message, const DataSource &source) {
            events.append({QStringLiteral("message"), QByteArray(), LinkRecorder::text(message), source.streamId});
        });
        connect(&hub, &CommHub::unitReceived, this,
                [&](const QByteArray &bytes, const Message &message, const DataSource &source) {
                    events.append({QStringLiteral("unit"), bytes, LinkRecorder::text(message), source.streamId});
                });
        link.connectTo(QStringLiteral("127.0.0.1"), server.serverPort());
        QTRY_VERIFY(link.isConnected());
        QTRY_VERIFY(server.hasPendingConnections());
        std::unique_ptr<QTcpSocket> peer(server.nextPendingConnection());
        const qsizetype step = chunk > 0 ? chunk : stream.size();
        for (qsizetype at = 0; at < stream.size(); at += step) {
            peer->write(stream.mid(at, step));
            peer->flush();
            // Lets the link read each piece as it comes.
            QCoreApplication::processEvents();
        }
        const QByteArray &delivered = stream;
        const auto deliveredSize = [&] {
            qsizetype size = 0;
            for (const HubEvent &event : events)
                size += event.kind == u"raw" ? event.bytes.size() : 0;
            return size;
        };
        QTRY_COMPARE(deliveredSize(), delivered.size());
        const quint64 streamId = link.dataSource().streamId;
        QVERIFY(streamId != 0);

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
};

TMSL_TEST_GUILESS_MAIN(TestTcpRecordsThroughHub)
#include "tst_tcp_records_through_hub.moc"
