// The real-time chart in a running project: samples from a TCP card's records and raw bytes, from
// data points, competing streams, closed streams, detaching, view preferences and property changes
// while running.
#include "widgets/charts/realtime_chart.h"

#include "comm/can/can_link.h"
#include "kit/button/button.h"
#include "comm/comm_hub.h"
#include "comm/modbus/modbus_blocks.h"
#include "comm/s7/s7_client.h"
#include "comm/s7/s7_worker.h"
#include "core/pointmap/chart_history.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "runtime/modbus_poller.h"
#include "runtime/project_data.h"
#include "widgets/cards/link_cards.h"
#include "widgets/chart_header.h"
#include "widgets/chart_plot.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/cards/card_fixture.h"
#include "tests/widgets/charts/chart_header_values.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSettings>
#include <QSignalSpy>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

QJsonObject tcpClient(quint16 port, const QString &parser = QStringLiteral("line"))
{
    // The parser sets how the card treats what it receives: the line default suits text records,
    // while tests of bytes or registers pass "raw" or "modbus_tcp".
    return QJsonObject{{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultParser", parser}};
}

QJsonObject tcpServer(quint16 port)
{
    return QJsonObject{{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultParser", "line"},
                       {"defaultMode", "服务端"}};
}

// One chart node whose curve i reads the fields of curves[i].
QJsonObject realtimeChartNode(const QString &id, const QList<QJsonObject> &curves, const QJsonObject &extra = {})
{
    QJsonObject properties{{"curveCount", int(curves.size())}};
    // Curve fields become flat properties that carry the curve's index: "key" of curves[1] is
    // stored as "_curve_1_key".
    for (int i = 0; i < curves.size(); ++i) {
        for (auto it = curves.at(i).begin(); it != curves.at(i).end(); ++it)
            properties.insert(QStringLiteral("_curve_%1_%2").arg(i).arg(it.key()), it.value());
    }
    // Merged last, so an entry in extra replaces a generated one of the same name, curveCount
    // included.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        properties.insert(it.key(), it.value());
    return widgetNode(id, "RealtimeChart", geometryOf(10, 340, 400, 280), {}, properties);
}

QJsonObject keyCurve(const QString &card, const QString &key)
{
    return QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", card}, {"key", key}};
}

// The curve's newest values, oldest first. A curve without a history gives the same empty list as
// one without samples, so a test that must tell them apart asks history() itself.
QList<double> recorded(const RealtimeChartWidget *chart, int curve)
{
    const ChartHistory *history = chart->history(curve);
    return history ? history->tail(RealtimeChartWidget::kHistoryTail) : QList<double>();
}

// Two TCP cards, "first" and "second", each the client of a peer of its own, and a chart "chart".
struct TwoCardChart {
    // Both peers are declared ahead of run, so they are destroyed after it and outlive the cards
    // connected to them.
    LoopbackTcpPeer firstPeer;
    LoopbackTcpPeer secondPeer;
    CardRun run;
    // Borrowed from run and set by start(); it stays null when the chart was not created.
    RealtimeChartWidget *chart = nullptr;

    // True once both cards are connected.
    bool start(const QList<QJsonObject> &curves)
    {
        // The chart node follows the cards it names. Each card gets the port of its own peer, so a
        // record written by one peer can only arrive through that card.
        run.start(QJsonArray{cardNode("first", "TcpConfigCard", tcpClient(firstPeer.port())),
                             cardNode("second", "TcpConfigCard", tcpClient(secondPeer.port())),
                             realtimeChartNode("chart", curves)});
        chart = run.card<RealtimeChartWidget>("chart");
        auto *first = run.card<TcpConfigCardWidget>("first");
        auto *second = run.card<TcpConfigCardWidget>("second");
        if (!chart || !first || !second)
            return false;
        first->connectEndpoint(0);
        second->connectEndpoint(0);
        // Waits on the peers' side of the connections, because a peer can write a record only once
        // it has accepted its client. The second wait is skipped when the first one fails.
        return firstPeer.waitForClient() && secondPeer.waitForClient();
    }
};

} // namespace

// The class holds no data: each test builds its own run and peers on the stack, so none relies on
// what another left behind.
class TstRealtimeChartSources : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void recordsAndHexBytesOfATcpCardReachTheirCurves();
    void twoPeersOfOneServerAreNotUniqueAndADisconnectIsStale();
    void dataPointsReachTheirCurveWhileActive();
    void canSignalsComeFromReceivedFramesOnly();
    void modbusRegistersArePolledForTheChart();
    void s7ReadingsFollowTheServer();
    void anUnresolvedSourceReadsSourceMisconfigured();
    void viewPreferencesComeBackAtTheNextRun();
    void detachingEmptiesTheHistories();
    void applyWhileRunningResolvesTheNewSources();
    void recordsOfCardsInTurnReachOnlyTheirCurves();
};

// Four curves cover three parse modes over two cards. Curves 0 and 3 read the same key, which
// shows that one record can feed several curves and that an expression changes just its own curve.
void TstRealtimeChartSources::recordsAndHexBytesOfATcpCardReachTheirCurves()
{
    LoopbackTcpPeer linePeer;
    LoopbackTcpPeer hexPeer;
    CardRun run;
    run.start(QJsonArray{
        cardNode("lines", "TcpConfigCard", tcpClient(linePeer.port())),
        cardNode("hex", "TcpConfigCard", tcpClient(hexPeer.port(), "raw")),
        realtimeChartNode("chart",
                  {keyCurve("lines", "c0"),
                   QJsonObject{{"parseMode", "JSON路径"}, {"sourceCardId", "lines"}, {"jsonPath", "a.b"}},
                   QJsonObject{{"parseMode", "HEX字节提取"}, {"sourceCardId", "hex"}, {"byteOffset", 1},
                               {"dataType", "uint16"}, {"byteOrder", "大端(BE)"}},
                   QJsonObject{{"parseMode", "键值匹配"}, {"sourceCardId", "lines"}, {"key", "c0"},
                               {"expression", "value * 2"}}}),
    });
    auto *chart = run.card<RealtimeChartWidget>("chart");
    auto *lines = run.card<TcpConfigCardWidget>("lines");
    auto *hex = run.card<TcpConfigCardWidget>("hex");
    QVERIFY(chart && lines && hex);
    lines->connectEndpoint(0);
    hex->connectEndpoint(0);
    QTRY_COMPARE_WITH_TIMEOUT(lines->connectionState(0), 2, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(hex->connectionState(0), 2, 5000);
    QVERIFY(linePeer.waitForClient());
    QVERIFY(hexPeer.waitForClient());

    // The first record gives curve 0 the value 1.5 and curve 3 the value 1.5 * 2 = 3. The JSON
    // record matches the path a.b of curve 1. The infinite c0 is expected to add no sample.
    QVERIFY(linePeer.write("c0=1.5,c1=x\n"));
    QVERIFY(linePeer.write("{\"a\":{\"b\":7}}\n"));
    QVERIFY(linePeer.write("c0=inf\n"));
    // Offset 1 skips the byte 00, and the two bytes 01 2C read big-endian make 0x012C = 300.
    QVERIFY(hexPeer.write(QByteArray::fromHex("00012C")));
    QTRY_COMPARE_WITH_TIMEOUT(recorded(chart, 0), QList<double>{1.5}, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(recorded(chart, 1), QList<double>{7}, 5000);
    QTRY_COMPARE_WITH_TIMEOUT(recorded(chart, 2), QList<double>{300}, 5000);
    // Needs no wait of its own: the record that gave curve 0 its 1.5 has been handled by now, and
    // curve 3 reads that same record.
    QCOMPARE(recorded(chart, 3), QList<double>{3});
    // The header is redrawn separately from the arrival of samples, so it may lag behind the
    // histories and gets its own wait.
    QTRY_COMPARE_WITH_TIMEOUT(headerValues(chart), (QStringList{"1.5", "7", "300", "3"}), 1000);
    QCOMPARE(chart->curves().at(0).quality, DataQuality::Valid);
}

void TstRealtimeChartSources::twoPeersOfOneServerAreNotUniqueAndADisconnectIsStale()
{
    const quint16 port = freeTcpPort();
    CardRun run;
    run.start(QJsonArray{cardNode("server", "TcpConfigCard", tcpServer(port)),
                         realtimeChartNode("chart", {keyCurve("server", "v")})});
    auto *chart = run.card<RealtimeChartWidget>("chart");
    auto *card = run.card<TcpConfigCardWidget>("server");
    QVERIFY(chart && card);
    // Listening begins within the click, so the state is compared at once, unlike a client's
    // connection, which has to be waited for.
    card->connectButtonWidget()->click();
    QCOMPARE(card->connectionState(0), 2);

    QTcpSocket first;
    first.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(first.waitForConnected(5000));
    // The first sample ties the curve to this peer's stream. The test waits for it before the
    // second peer connects, so that it is clear which stream is held.
    first.write("v=1\n");
    QTRY_COMPARE_WITH_TIMEOUT(recorded(chart, 0), QList<double>{1}, 5000);

    QTcpSocket second;
    second.connectToHost(QHostAddress::LocalHost, port);
    QVERIFY(second.waitForConnected(5000));
    second.write("v=2\n");
    // A second stream under the same card makes the source ambiguous. The curve reports that and
    // leaves 2 out of its history instead of mixing two senders.
    QTRY_COMPARE_WITH_TIMEOUT(chart->curves().first().quality, DataQuality::SourceNotUnique, 5000);
    // While two streams compete, even the held one adds nothing: 3 is not recorded either.
    first.write("v=3\n");
    QTRY_COMPARE_WITH_TIMEOUT(headerValues(chart), QStringList{"来源不唯一"}, 5000);
    QCOMPARE(recorded(chart, 0), QList<double>{1});

    // The held stream closes: the curve waits for it, stale.
    first.disconnectFromHost();
    QTRY_COMPARE_WITH_TIMEOUT(headerValues(chart), QStringList{"旧值"}, 5000);
    // The value 3 was sent ahead of the close on the same connection, so an unchanged history at
    // this point covers it as well.
    QCOMPARE(recorded(chart, 0), QList<double>{1});
}

void TstRealtimeChartSources::dataPointsReachTheirCurveWhileActive()
{
    CardRun run;
    // The project is built by hand because the data point lives in its logic section, beside the
    // cards.
    Project project = projectOf(QJsonArray{realtimeChartNode(
        "chart", {QJsonObject{{"parseMode", "工程数据点"}, {"key", "level"}, {"expression", "value + 1"}}})});
    project.logic = QJsonObject{
        {"points", QJsonArray{QJsonObject{{"name", "level"}, {"initialValue", 1}}}}};
    run.start(project);
    auto *chart = run.card<RealtimeChartWidget>("chart");
    QVERIFY(chart);
    ProjectData *data = run.context()->projectData();
    // The text "4" reaches the curve as a number and gives 4 + 1 = 5; the initial value 1 had
    // given 2. The change is delivered within the call, so nothing is waited for.
    QVERIFY(data->setParameter("level", "4"));
    // The initial value of the parameter came first.
    QCOMPARE(recorded(chart, 0), (QList<double>{2, 5}));

    // Deactivating the context stops delivery to the chart but not the data point itself: the
    // parameter still accepts "9", and the resulting 10 is absent from the curve.
    run.context()->setActive(false);
    QVERIFY(data->setParameter("level", "9"));
    QCOMPARE(recorded(chart, 0), (QList<double>{2, 5}));
}

void TstRealtimeChartSources::canSignalsComeFromReceivedFramesOnly()
{
    CardRun run;
    // The TCP card is there to give the HEX curve a source to bind to. This test does not connect
    // it; its bytes are emitted on the hub further down.
    run.start(QJsonArray{
        widgetNode("can1", "CanConfigCard"),
        cardNode("hex", "TcpConfigCard", tcpClient(freeTcpPort(), "raw")),
        realtimeChartNode("chart", {QJsonObject{{"parseMode", "CAN信号"}, {"sourceCardId", "can1"}, {"canId", "123"},
                                        {"canBitLength", 16}},
                            QJsonObject{{"parseMode", "HEX字节提取"}, {"sourceCardId", "hex"}, {"byteOffset", 0},
                                        {"dataType", "uint8"}}})});
    auto *chart = run.card<RealtimeChartWidget>("chart");
    QVERIFY(chart);
    QVERIFY(chart->hasCanSignalCurve());
    // Set up before the delivery, because the source it captures is reused for the frames emitted
    // by hand.
    QSignalSpy frames(run.hub(), &CommHub::canFrames);
    CanTransportPeer peer(0x123);
    QString reason;
    // A machine that cannot start the CAN transport skips the test instead of failing it.
    if (!peer.start(&reason))
        QSKIP(qPrintable(reason));
    QVERIFY2(peer.connectLink(run.hub(), "can1", &reason), qPrintable(reason));
    // The canId "123" is read as hexadecimal and so matches 0x123. The 16 bits 05 01 are taken low
    // byte first: 0x0105 = 261.
    QVERIFY2(peer.deliver(QByteArray("\x05\x01", 2), &reason), qPrintable(reason));
    QTRY_COMPARE_WITH_TIMEOUT(recorded(chart, 0), QList<double>{261}, 5000);
    QVERIFY(!frames.isEmpty());
    auto *link = qobject_cast<CanLink *>(peer.link());
    // The fourth argument of the signal is the source. Reusing the real one means the frames below
    // differ from the accepted one in content and flags, not in origin.
    const DataSource source = frames.last().at(3).value<DataSource>();

    // What the program sent itself and a transport's wire frames never reach the curve; a
    // reassembled message does.
    CanFrame frame;
    frame.id = 0x123;
    // The explicit length keeps the zero byte, at which a plain string literal would end. Low byte
    // first, 07 00 is 7.
    frame.data = QByteArray("\x07\x00", 2);
    // The third argument marks the frames as sent by the program. Identifier and source match the
    // curve, so this flag alone keeps 7 out.
    Q_EMIT run.hub()->canFrames(link, {frame}, true, source);
    QCOMPARE(recorded(chart, 0), QList<double>{261});
    // A copy, so that frame itself stays free of the transport mark for the last emission.
    CanFrame wire = frame;
    wire.isoTp = true;
    // Confirms that the link takes the copy for a wire frame; without this, the unchanged history
    // below could have some other cause.
    QVERIFY(link->isTransportWireFrame(wire));
    Q_EMIT run.hub()->canFrames(link, {wire}, false, source);
    QCOMPARE(recorded(chart, 0), QList<double>{261});
    // A transport frame count marks a message put together from several frames. With the same
    // identifier and data as before, it is accepted and adds 7.
    frame.transportFrames = 2;
    Q_EMIT run.hub()->canFrames(link, {frame}, false, source);
    QCOMPARE(recorded(chart, 0), (QList<double>{261, 7}));

    // HEX bytes from a CAN source are not the HEX curve's, even under its card's id.
    DataSource canBytes = source;
    // The link id now equals the HEX curve's card, which leaves isCan as the one thing that tells
    // this source from a matching one.
    canBytes.linkId = QStringLiteral("hex");
    Q_EMIT run.hub()->rawReceived(QByteArray("\x09"), canBytes);
    QVERIFY(recorded(chart, 1).isEmpty());
    // With the flag cleared, the same byte is accepted: offset 0 as uint8 gives 9. This shows the
    // rejection above came from isCan and not from a wrong id or binding.
    canBytes.isCan = false;
    Q_EMIT run.hub()->rawReceived(QByteArray("\x09"), canBytes);
    QCOMPARE(recorded(chart, 1), QList<double>{9});
}

void TstRealtimeChartSources::modbusRegistersArePolledForTheChart()
{
    ModbusPeer peer;
    const quint16 port = freeTcpPort();
    QString error;
    // A machine on which the peer cannot listen skips the test.
    if (!peer.startTcp(port, &error))
        QSKIP(qPrintable(error));
    CardRun run;
    run.start(QJsonArray{
        cardNode("mb", "TcpConfigCard", tcpClient(port, "modbus_tcp")),
        realtimeChartNode("chart", {QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "mb"},
                                        {"regIndex", ModbusPeer::kRegisterStart + 2}, {"mbPeriod", 100}}})});
    auto *chart = run.card<RealtimeChartWidget>("chart");
    auto *card = run.card<TcpConfigCardWidget>("mb");
    QVERIFY(chart && card);
    card->connectEndpoint(0);
    // The test sends no request itself: the chart's register is enough for the poller to start
    // reading once the card is connected.
    QTRY_VERIFY_WITH_TIMEOUT(!recorded(chart, 0).isEmpty(), 10000);
    QCOMPARE(recorded(chart, 0).first(), double(ModbusPeer::holdingRegister(ModbusPeer::kRegisterStart + 2)));
    QVERIFY(!peer.requests().isEmpty());

    // A block that could not be read turns the curve stale without touching its history.
    Link *link = card->currentLink();
    QVERIFY(link);
    const qint64 count = chart->history(0)->count();
    // Polling is paused so that no real reading can arrive between the reported failure and the
    // checks, which would raise the count or make the curve valid again.
    run.context()->modbusPoller()->setActive(false);
    run.context()->modbusReadFailed(*link, {}, ModbusBlock{1, 3, ModbusPeer::kRegisterStart, 10, 100}, 1);
    QCOMPARE(chart->curves().first().quality, DataQuality::Old);
    QCOMPARE(chart->history(0)->count(), count);
    // Redraws now, so the header can be compared without waiting for the next regular refresh.
    chart->refresh();
    QCOMPARE(headerValues(chart), QStringList{"旧值"});
    run.context()->modbusPoller()->setActive(true);

    // A register changed while running is polled for the chart from then on.
    chart->setProperties(realtimeChartNode("chart", {QJsonObject{{"parseMode", "Modbus"}, {"sourceCardId", "mb"},
                                                         {"regIndex", ModbusPeer::kRegisterStart + 5},
                                                         {"mbPeriod", 100}}})
                             .value("properties")
                             .toObject());
    const double changed = ModbusPeer::holdingRegister(ModbusPeer::kRegisterStart + 5);
    // Readings of the former register stay in the history, so the test looks for the new value
    // among them instead of comparing the whole list.
    QTRY_VERIFY_WITH_TIMEOUT(recorded(chart, 0).contains(changed), 10000);

    // Withdrawn at detach: no more reads for the chart.
    chart->detach();
    // The first wait lets requests already under way reach the peer. They are then cleared, and
    // the second wait must pass without a new one.
    QTest::qWait(300);
    peer.clearRequests();
    QTest::qWait(400);
    QVERIFY(peer.requests().isEmpty());
}

void TstRealtimeChartSources::s7ReadingsFollowTheServer()
{
    auto plc = std::make_unique<S7ServerPeer>();
    QString reason;
    QVERIFY2(plc->start(&reason), qPrintable(reason));
    // S7 stores an INT high byte first, so 00 FD at DB1.DBW0 reads as 253.
    plc->server.set(Snap7Server::DataBlock, 0, QByteArray::fromHex("00FD"));
    {
        // The inner scope ends the run, and its client with it, before the test waits for the
        // server's sessions to finish. The peer itself outlives both.
        CardRun run;
        run.start(QJsonArray{
            widgetNode("plc", plc->cardType(), geometryOf(10, 10, 360, 320), {}, plc->cardProperties()),
            realtimeChartNode("chart", {QJsonObject{{"parseMode", "S7"}, {"sourceCardId", "plc"},
                                            {"s7", QJsonObject{{"address", "DB1.DBW0"}, {"dataType", "INT"}}}}})});
        auto *chart = run.card<RealtimeChartWidget>("chart");
        QVERIFY(chart);
        S7Client *client = run.context()->s7Client();
        // The connection is opened by hand only when the card has not already done so.
        if (!client->connected("plc")) {
            client->configure("plc", plc->cardProperties());
            client->open("plc");
        }
        QTRY_VERIFY_WITH_TIMEOUT(!recorded(chart, 0).isEmpty(), 10000);
        QCOMPARE(recorded(chart, 0).first(), 253.0);

        // The server stops while the chart is still running, so the curve has to learn of the loss
        // from the client and turn stale.
        plc->server.stop();
        QTRY_COMPARE_WITH_TIMEOUT(chart->curves().first().quality, DataQuality::Old, 10000);
        const qint64 count = chart->history(0)->count();
        chart->refresh();
        QCOMPARE(headerValues(chart), QStringList{"旧值"});
        // Gives late readings time to show up: a lost connection must not add samples, not even
        // repeats of the last value.
        QTest::qWait(300);
        QCOMPARE(chart->history(0)->count(), count);
    }
    QVERIFY(S7ServerPeer::waitForSessionsToEnd());
}

void TstRealtimeChartSources::anUnresolvedSourceReadsSourceMisconfigured()
{
    CardRun run;
    // The project does contain a card, so the curves fail because of the id they name and not for
    // lack of any source.
    run.start(QJsonArray{cardNode("card", "TcpConfigCard", tcpClient(freeTcpPort())),
                         realtimeChartNode("chart", {keyCurve("nowhere", "v"), keyCurve("nowhere", "w")})});
    auto *chart = run.card<RealtimeChartWidget>("chart");
    QVERIFY(chart);
    QCOMPARE(chart->curves().at(0).quality, DataQuality::SourceMisconfigured);
    // A source that cannot be resolved leaves the curve without a binding, so there is nothing for
    // a record to match.
    QVERIFY(!chart->curves().at(0).binding);
    // The attach redrew before resolving; the next refresh shows the quality.
    QCOMPARE(headerValues(chart), (QStringList{"--", "--"}));
    chart->refresh();
    QCOMPARE(headerValues(chart), (QStringList{"来源配置错误", "来源配置错误"}));
}

void TstRealtimeChartSources::viewPreferencesComeBackAtTheNextRun()
{
    // Created before the first run and destroyed after the second, so both share one separate
    // settings store.
    IsolatedSettings settings(QStringLiteral("tst_realtime_chart_sources"));
    // Preferences are kept per saved project.
    QTemporaryDir folder;
    Project project = projectOf(QJsonArray{realtimeChartNode("chart", {QJsonObject(), QJsonObject()})});
    // Both runs start from this same project object, so they share the path under which the
    // preferences are found again. The file on disk stays empty.
    project.filePath = folder.filePath("plant.json");
    {
        QFile file(project.filePath);
        QVERIFY(file.open(QIODevice::WriteOnly));
    }
    {
        CardRun run;
        run.start(project);
        auto *chart = run.card<RealtimeChartWidget>("chart");
        QVERIFY(chart);
        LumoraQt::LineEdit *edit = chart->displayPointsEdit();
        const QStringList before = IsolatedSettings::keys();
        // Text that is no number, or is empty, is refused: the field returns to the current 200
        // and no settings key is added.
        for (const QString &refused : {QStringLiteral("abc"), QString()}) {
            edit->setText(refused);
            Q_EMIT edit->editingFinished();
            QCOMPARE(edit->text(), QStringLiteral("200"));
            QCOMPARE(IsolatedSettings::keys(), before);
        }
        // Surrounding spaces are tolerated, so " 300 " counts as 300. Setting the text does not
        // emit editingFinished, so the test emits it as a user's confirmation would.
        edit->setText(QStringLiteral(" 300 "));
        Q_EMIT edit->editingFinished();
        QCOMPARE(chart->displayPoints(), 300);
        chart->toggleCurve(1);
        QVERIFY(!chart->plot()->isSeriesVisible(1));
        // At least two keys are new: the point count and the curve's visibility are both stored as
        // soon as they change.
        QVERIFY(IsolatedSettings::keys().size() >= before.size() + 2);
    }
    CardRun again;
    again.start(project);
    auto *chart = again.card<RealtimeChartWidget>("chart");
    QVERIFY(chart);
    QCOMPARE(chart->displayPoints(), 300);
    QVERIFY(chart->plot()->isSeriesVisible(0));
    QVERIFY(!chart->plot()->isSeriesVisible(1));
    // The restored visibility has to reach the header entry as well as the plot, or the two would
    // disagree about the hidden curve.
    QVERIFY(!chart->header()->entries.at(1).visible);
}

void TstRealtimeChartSources::detachingEmptiesTheHistories()
{
    CardRun run;
    run.start(QJsonArray{realtimeChartNode("chart", {QJsonObject(), QJsonObject()})});
    auto *chart = run.card<RealtimeChartWidget>("chart");
    QVERIFY(chart);
    // Samples are appended directly, so the curves need no source.
    chart->appendSample(0, 1.0);
    chart->appendSample(1, 2.0);
    chart->detach();
    // The histories still exist after the detach and are merely empty, so they can be read without
    // a null check. The header is cleared too, without a refresh.
    QCOMPARE(chart->history(0)->count(), 0);
    QCOMPARE(chart->history(1)->count(), 0);
    QCOMPARE(headerValues(chart), (QStringList{"--", "--"}));
}

void TstRealtimeChartSources::applyWhileRunningResolvesTheNewSources()
{
    TwoCardChart cards;
    QVERIFY(cards.start({keyCurve("first", "v")}));
    RealtimeChartWidget *chart = cards.chart;
    LoopbackTcpPeer &firstPeer = cards.firstPeer;
    LoopbackTcpPeer &secondPeer = cards.secondPeer;

    // setProperties takes the property object alone, so the helper builds a whole node and its
    // "properties" part is taken out.
    chart->setProperties(realtimeChartNode("chart", {keyCurve("second", "v")}).value("properties").toObject());
    QVERIFY(firstPeer.write("v=1\n"));
    QVERIFY(secondPeer.write("v=2\n"));
    QTRY_COMPARE_WITH_TIMEOUT(recorded(chart, 0), QList<double>{2}, 5000);
    // Two connections have no order between them, so the first peer's record may arrive after the
    // second's. The pause gives it time to show up wrongly before the history is compared again.
    QTest::qWait(50);
    QCOMPARE(recorded(chart, 0), QList<double>{2});

    // Changing to an unknown card has to replace the working binding, so the header shows the
    // error instead of the last value.
    chart->setProperties(realtimeChartNode("chart", {keyCurve("gone", "v")}).value("properties").toObject());
    chart->refresh();
    QCOMPARE(headerValues(chart), QStringList{"来源配置错误"});
}

void TstRealtimeChartSources::recordsOfCardsInTurnReachOnlyTheirCurves()
{
    TwoCardChart cards;
    QVERIFY(cards.start({keyCurve("first", "v"), keyCurve("second", "v"), keyCurve("first", "w")}));
    RealtimeChartWidget *chart = cards.chart;
    LoopbackTcpPeer &firstPeer = cards.firstPeer;
    LoopbackTcpPeer &secondPeer = cards.secondPeer;

    // Each record waits for the one before, so the chart sees the two sources by turns.
    const auto send = [&](LoopbackTcpPeer &peer, const QByteArray &line, int curve, const QList<double> &expected) {
        QVERIFY(peer.write(line));
        // Waits for the whole history of one chosen curve, so an extra or repeated value fails as
        // surely as a missing one.
        QTRY_COMPARE_WITH_TIMEOUT(recorded(chart, curve), expected, 5000);
    };
    // One record feeds two curves: w=10 goes to curve 2 and v=1 to curve 0, which is checked
    // later.
    send(firstPeer, "v=1,w=10\n", 2, {10});
    send(secondPeer, "v=2,w=20\n", 1, {2});
    send(firstPeer, "v=3\n", 0, {1, 3});
    send(secondPeer, "v=4,w=40\n", 1, {2, 4});
    // Curve 0 holds the first card's values alone. Curve 2 still holds 10, because v=3 carried no
    // w and the second card's w values belong to no curve yet.
    QCOMPARE(recorded(chart, 0), (QList<double>{1, 3}));
    QCOMPARE(recorded(chart, 2), QList<double>{10});

    // New bindings while running are asked about the sources anew, the last one's as well.
    chart->setProperties(
        realtimeChartNode("chart", {keyCurve("second", "v"), keyCurve("first", "v"), keyCurve("second", "w")})
            .value("properties")
            .toObject());
    // A history belongs to the curve's position and survives the change of source: curve 2 keeps
    // 10 from the first card and adds 60 from the second.
    send(secondPeer, "v=6,w=60\n", 2, {10, 60});
    send(firstPeer, "v=5,w=50\n", 1, {2, 4, 5});
    // The 6 came in the same record as the 60 already waited for, so it is compared at once. The
    // first card's 5 is missing here, as that card now feeds curve 1.
    QCOMPARE(recorded(chart, 0), (QList<double>{1, 3, 6}));
}

TMSL_TEST_MAIN(TstRealtimeChartSources)
#include "tst_realtime_chart_sources.moc"
