// One recorded device stream through the card's link and the hub into a running context, cut into
// chunks of several sizes down to one byte, against the same records handed to the context one by
// one: every widget and every data point must receive the same samples in the same order.
#include "comm/comm_hub.h"
#include "core/document/project.h"
#include "core/protocol/line_parser.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "tests/comm/support/script_link.h"
#include "tests/runtime/recording_widget.h"
#include "tests/support/test_main.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

using namespace tmsl;
using tmsl::test::RecordingWidget;

namespace {

// The chunk size that stands for datagrams of one line each.
constexpr int kLineDatagrams = -1;

// Readings as a line device sends them: changing and repeated values, a key the bindings do not
// know, an empty line, CR LF endings, a line without "=", a value that is no number, and a last
// line still waiting for its terminator.
QByteArray recordedStream()
{
    QByteArray stream;
    for (int i = 0; i < 60; ++i) {
        stream += "temp=" + QByteArray::number(200 + i % 7) + ",hum=" + QByteArray::number(40 + (i / 5) % 3) + ".5";
        stream += i % 4 == 0 ? ",st=OK" : ",st=ALARM";
        stream += i % 9 == 0 ? "\r\n" : "\n";
        if (i % 11 == 0)
            stream += "\n";
        if (i % 13 == 0)
            stream += "noise without a key\n";
        if (i % 17 == 0)
            stream += "temp=abc,k3=" + QByteArray::number(i) + "\n";
    }
    stream += "temp=999";
    return stream;
}

struct Samples {
    QList<QList<QVariant>> widgetValues;
    QList<QList<HmiWidget::BindingStatus>> widgetStatuses;
    QStringList pointChanges;
};

// A running context over card "tcp1" with five points and 25 bound widgets, recording what each
// receives.
struct Receiver {
    RuntimeContext context;
    QWidget canvas;
    std::vector<std::unique_ptr<RecordingWidget>> widgets;
    QStringList pointChanges;

    Receiver()
    {
        Project project;
        project.widgets =
            QJsonArray{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}}};
        project.logic = QJsonObject{{"points", QJsonDocument::fromJson(R"([
            {"name": "temp", "binding": {"parseMode": "键值匹配", "key": "temp", "sourceCardId": "tcp1", "expression": "value / 10"}},
            {"name": "hum", "binding": {"parseMode": "键值匹配", "key": "hum", "sourceCardId": "tcp1"}},
            {"name": "st", "binding": {"parseMode": "键值匹配", "key": "st", "sourceCardId": "tcp1"}},
            {"name": "k3", "binding": {"parseMode": "键值匹配", "key": "k3", "sourceCardId": "tcp1", "expression": "value * 2"}},
            {"name": "hot", "expression": "T['temp'] > 20.3"}
        ])").array()}};
        context.configureData(project);
        QObject::connect(context.projectData(), &ProjectData::valuesChanged, &context, [this](const Message &values) {
            QStringList parts;
            for (const auto &[key, value] : values.pairs)
                parts << key + QLatin1Char('=') + value.toString() + QLatin1Char(':') + QString::fromLatin1(value.typeName());
            pointChanges << parts.join(QLatin1Char(' '));
        });
        const QStringList keys{"temp", "hum", "st", "k3", "missing"};
        for (int i = 0; i < 25; ++i) {
            const QString id = QStringLiteral("w%1").arg(i);
            auto widget = std::make_unique<RecordingWidget>(QStringLiteral("NumericDisplay"), QJsonObject(), &canvas);
            context.registerWidget(id, widget.get());
            QJsonObject binding{{"parseMode", "键值匹配"}, {"key", keys.at(i % keys.size())}, {"sourceCardId", "tcp1"}};
            if (i % 3 == 1)
                binding.insert("expression", "value * 0.1");
            if (i % 5 == 4)
                binding = QJsonObject{{"parseMode", "工程数据点"}, {"key", i % 2 ? "hot" : "temp"}};
            const auto entry = BindingEntry::fromWidget(
                QJsonObject{{"id", id}, {"type", widget->typeName()}, {"binding", binding}});
            if (!entry)
                qFatal("test binding refused");
            context.addBinding(*entry);
            widgets.push_back(std::move(widget));
        }
        context.setActive(true);
    }

    Samples samples() const
    {
        Samples out;
        for (const auto &widget : widgets) {
            out.widgetValues.append(widget->values);
            out.widgetStatuses.append(widget->statuses);
        }
        out.pointChanges = pointChanges;
        return out;
    }
};

// Every record of the stream handed to the context directly, as the hub would with one record each.
Samples directSamples(const QByteArray &stream)
{
    Receiver receiver;
    LineParser parser(LineFrameConfig{});
    DataSource source;
    source.linkId = QStringLiteral("tcp1");
    source.streamId = nextDataStream();
    const QList<DecodedRecord> records = parser.decodeRecords(stream);
    for (const DecodedRecord &record : std::as_const(records))
        Q_EMIT receiver.context.hub()->unitReceived(record.frame, record.message, source);
    return receiver.samples();
}

} // namespace

class TestReceiveChunking : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyChunkingDeliversTheSameSamples_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<int>("copies");
        QTest::newRow("whole stream") << 0 << 1;
        QTest::newRow("TCP segments") << 1460 << 1;
        QTest::newRow("64 bytes") << 64 << 1;
        QTest::newRow("7 bytes") << 7 << 1;
        QTest::newRow("one byte at a time") << 1 << 1;
        // A read far larger than the link decodes at a time, with lines across its inner cuts.
        QTest::newRow("one large read") << 0 << 15;
        QTest::newRow("large reads") << 20000 << 15;
        // Datagrams of one whole line each, the last line, still unterminated, never sent.
        QTest::newRow("one line a datagram") << kLineDatagrams << 1;
    }

    void everyChunkingDeliversTheSameSamples()
    {
        QFETCH(int, chunk);
        QFETCH(int, copies);
        const QByteArray stream = recordedStream().repeated(copies);
        const Samples expected = directSamples(stream);
        QVERIFY(!expected.pointChanges.isEmpty());
        // The calculated point follows the stream, so its widgets are refreshed along the way.
        QVERIFY(expected.pointChanges.join(QLatin1Char('\n')).contains(QLatin1String("hot=true")));
        QVERIFY(expected.widgetValues.at(0).size() > 50);

        Receiver receiver;
        ScriptLink link;
        receiver.context.hub()->addLink(&link, QStringLiteral("tcp1"));
        link.setConnected(true);
        if (chunk == kLineDatagrams) {
            for (qsizetype at = 0, end = 0; (end = stream.indexOf('\n', at)) >= 0; at = end + 1)
                link.feed(stream.sliced(at, end + 1 - at), Link::Boundary::Packet);
        } else {
            const qsizetype step = chunk > 0 ? chunk : stream.size();
            for (qsizetype at = 0; at < stream.size(); at += step)
                link.feed(stream.mid(at, step));
        }
        const Samples got = receiver.samples();

        for (qsizetype i = 0; i < expected.widgetValues.size(); ++i) {
            QCOMPARE(got.widgetValues.at(i), expected.widgetValues.at(i));
            QCOMPARE(got.widgetStatuses.at(i), expected.widgetStatuses.at(i));
        }
        QCOMPARE(got.pointChanges, expected.pointChanges);
        receiver.context.hub()->removeLink(&link);
    }
};

TMSL_TEST_MAIN(TestReceiveChunking)
#include "tst_receive_chunking.moc"
