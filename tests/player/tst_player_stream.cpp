// One recorded device stream into the live player window, written by a device on loopback in
// several chunkings, from one write far larger than a socket read down to a few bytes: every chart
// curve, every data point and the display keep the same samples in the same order.
#include "player/player_window.h"

#include "core/pointmap/chart_history.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/player/player_widgets.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/test_main.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/cards/link_cards.h"
#include "widgets/charts/realtime_chart.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

constexpr int kLines = 8000;
// Writes of one line each.
constexpr int kLineWrites = -1;

// Readings as a line device sends them, with an empty line, a line without a key, CR LF endings
// and a reading that is no number now and then; about 250 KB, several socket reads' worth.
QByteArray recordedStream()
{
    QByteArray stream;
    for (int i = 0; i < kLines; ++i) {
        stream += "a=" + QByteArray::number(i) + ",b=" + QByteArray::number((i % 50) * 0.5);
        stream += i % 7 == 0 ? QByteArray(",c=x") : ",c=" + QByteArray::number(i % 3);
        stream += i % 9 == 0 ? "\r\n" : "\n";
        if (i % 11 == 0)
            stream += "\n";
        if (i % 13 == 0)
            stream += "noise without a key\n";
    }
    return stream;
}

QJsonObject keyBinding(const QString &key, const QString &expression = {})
{
    QJsonObject binding{{"parseMode", "键值匹配"}, {"key", key}, {"sourceCardId", "tcp1"}};
    if (!expression.isEmpty())
        binding.insert("expression", expression);
    return binding;
}

Project streamProject(quint16 port)
{
    QJsonObject chart{{"curveCount", 3}, {"displayPoints", 500}};
    const QList<std::pair<QString, QString>> curves{{"a", {}}, {"b", "value * 2"}, {"c", {}}};
    for (int i = 0; i < curves.size(); ++i) {
        const QJsonObject binding = keyBinding(curves.at(i).first, curves.at(i).second);
        for (auto it = binding.begin(); it != binding.end(); ++it)
            chart.insert(QStringLiteral("_curve_%1_%2").arg(i).arg(it.key()), it.value());
    }
    QJsonObject display = widgetNode("n1", "NumericDisplay", geometryOf(20, 200, 200, 80));
    display.insert("binding", keyBinding("a"));
    Project project = projectOf(
        {widgetNode("tcp1", "TcpConfigCard", geometryOf(20, 20, 360, 160), {},
                    QJsonObject{{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultParser", "line"}}),
         display, widgetNode("chart", "RealtimeChart", geometryOf(300, 200, 400, 280), {}, chart)},
        800, 600);
    project.logic = QJsonObject{{"points", QJsonDocument::fromJson(R"([
        {"name": "pa", "binding": {"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"}},
        {"name": "pb", "binding": {"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1", "expression": "value / 4"}},
        {"name": "pc", "binding": {"parseMode": "键值匹配", "key": "c", "sourceCardId": "tcp1"}},
        {"name": "sum", "expression": "T['pa'] + T['pb']"}
    ])").array()}};
    return project;
}

struct Kept {
    QList<QList<double>> curves;
    QStringList pointChanges;
    QString shown;
};

// The stream through a live window, written in chunks of the given size (0: in one write).
Kept throughWindow(const QByteArray &stream, int chunk)
{
    WidgetFactoryScope factory;
    LoopbackTcpPeer device;
    PlayerWindow window(streamProject(device.port()), nullptr, true);
    window.show();
    Kept kept;
    auto *card = qobject_cast<TcpConfigCardWidget *>(playerWidget(window, "tcp1"));
    auto *chart = dynamic_cast<RealtimeChartWidget *>(playerWidget(window, "chart"));
    HmiWidget *display = playerWidget(window, "n1");
    if (!card || !chart || !display)
        return kept;
    QObject::connect(window.surface()->context()->projectData(), &ProjectData::valuesChanged, &window,
                     [&kept](const Message &values) {
                         QStringList parts;
                         for (const auto &[key, value] : values.pairs)
                             parts << key + QLatin1Char('=') + value.toString();
                         kept.pointChanges << parts.join(QLatin1Char(' '));
                     });
    card->connectEndpoint(0);
    if (!device.waitForClient() || !QTest::qWaitFor([&] { return card->connectionState(0) == 2; }, 5000))
        return kept;
    if (chunk == 0) {
        device.write(stream);
    } else if (chunk == kLineWrites) {
        for (qsizetype at = 0; at < stream.size();) {
            const qsizetype end = stream.indexOf('\n', at);
            const qsizetype next = end < 0 ? stream.size() : end + 1;
            device.write(stream.mid(at, next - at));
            at = next;
            QCoreApplication::processEvents();
        }
    } else {
        for (qsizetype at = 0; at < stream.size(); at += chunk) {
            device.write(stream.mid(at, chunk));
            QCoreApplication::processEvents();
        }
    }
    if (!QTest::qWaitFor([&] { return chart->history(0) && chart->history(0)->count() >= kLines; }, 30000))
        return kept;
    // What may still be on its way after the last line of curve a.
    QTest::qWait(50);
    for (int i = 0; i < chart->historyCount(); ++i)
        kept.curves.append(chart->history(i)->tail(RealtimeChartWidget::kHistoryTail));
    const auto *label = display->findChild<QLabel *>(QStringLiteral("numericDisplayValue"));
    kept.shown = label ? label->text() : QString();
    return kept;
}

} // namespace

class TstPlayerStream : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void everyChunkingKeepsTheSameSamples_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::newRow("one line a write") << kLineWrites;
        QTest::newRow("1460 bytes") << 1460;
        QTest::newRow("97 bytes") << 97;
    }

    void everyChunkingKeepsTheSameSamples()
    {
        QFETCH(int, chunk);
        const QByteArray stream = recordedStream();
        static const Kept whole = throughWindow(stream, 0);
        QCOMPARE(whole.curves.size(), 3);
        // Curve a keeps every line's sequence number, in order; b and c every reading that is a
        // number (a text leaves the history as it was).
        QCOMPARE(whole.curves.at(0).size(), kLines);
        for (int i = 0; i < kLines; ++i)
            QCOMPARE(whole.curves.at(0).at(i), double(i));
        QCOMPARE(whole.curves.at(1).size(), kLines);
        QCOMPARE(whole.curves.at(1).at(3), 3.0);
        QCOMPARE(whole.curves.at(2).size(), kLines - (kLines + 6) / 7);
        QCOMPARE(whole.shown, QString::number(kLines - 1));
        QVERIFY(whole.pointChanges.size() >= kLines);

        const Kept cut = throughWindow(stream, chunk);
        QCOMPARE(cut.curves, whole.curves);
        QCOMPARE(cut.pointChanges, whole.pointChanges);
        QCOMPARE(cut.shown, whole.shown);
    }
};

TMSL_TEST_MAIN(TstPlayerStream)
#include "tst_player_stream.moc"
