// S7 readings: what the context asks the S7 client to read, and how every sample reaches the data
// points and widgets bound to its card, address and type; against the snap7 server on loopback.
#include "comm/s7/s7_client.h"
#include "core/document/project.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/runtime/recording_widget.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;
using Status = HmiWidget::BindingStatus;

namespace {

// Builds the binding JSON that points and widgets share in these tests. An empty expression is
// left out altogether instead of being stored as an empty text, so such a binding has no
// "expression" key.
QJsonObject s7Binding(const QString &card, const QString &address, const QString &type, const QString &expression = {})
{
    QJsonObject binding{{"parseMode", "S7"},
                        {"sourceCardId", card},
                        {"s7", QJsonObject{{"address", address}, {"dataType", type}}}};
    if (!expression.isEmpty())
        binding.insert("expression", expression);
    return binding;
}

QJsonObject s7Point(const QString &name, const QJsonObject &binding)
{
    return QJsonObject{{"name", name}, {"binding", binding}};
}

// The defaults describe a good reading from the card "plc". The time is fixed and in UTC, so a
// test can compare the time of a stored reading with that of the sample exactly, whatever the
// clock or zone of the machine.
S7::Sample s7SampleOf(const QString &address, const QString &type, const QVariant &value,
                      const QString &quality = QStringLiteral("good"), const QString &card = QStringLiteral("plc"))
{
    return S7::Sample{card, address, type, value, quality, QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9), Qt::UTC), 1};
}

// A context with the S7 card "plc" and the points; widgets are bound by bind.
struct S7Run {
    RuntimeContext context;
    // Two cards are configured so that a binding can name a card other than the one the samples
    // come from. The context is not activated here: a test that expects samples to be taken must
    // call setActive(true) itself.
    explicit S7Run(const QJsonArray &points)
    {
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "plc"}, {"type", "S7ConfigCard"}, {"properties", QJsonObject()}},
                                     QJsonObject{{"id", "plc2"}, {"type", "S7ConfigCard"}, {"properties", QJsonObject()}}};
        project.logic = QJsonObject{{"points", points}};
        context.configureData(project);
    }
    // Registers the widget under the same id the binding entry carries, then adds the entry. The
    // widget is handed over by address, so it has to stay in place while the test delivers
    // samples.
    void bind(RecordingWidget &widget, const QString &id, const QJsonObject &binding)
    {
        context.registerWidget(id, &widget);
        const auto entry = BindingEntry::fromWidget(
            QJsonObject{{"id", id}, {"type", widget.typeName()}, {"properties", widget.properties()}, {"binding", binding}});
        // A failing QVERIFY returns from bind only: the test is marked as failed, but its
        // remaining lines still run, with the widget unbound.
        QVERIFY(entry);
        context.addBinding(*entry);
    }
    // Emits the client's own signal, so a sample takes the path of a real one without a server.
    // The tests check the results straight after this call, with no event loop in between, and so
    // rely on the sample being handled before the emit returns.
    void deliver(const S7::Sample &sample) { Q_EMIT context.s7Client()->sampleReceived(sample); }
};

// The addresses of the samples a spy on s7Sample saw, with their state texts.
QStringList s7Seen(const QSignalSpy &spy)
{
    QStringList seen;
    for (const QList<QVariant> &arguments : spy) {
        const auto sample = arguments.at(0).value<S7::Sample>();
        seen.append(sample.address + QLatin1Char(' ') + sample.quality);
    }
    return seen;
}

} // namespace

// The first tests push hand-made samples through S7Run and check points, widgets and the relayed
// s7Sample signal at once. The last two build a whole RuntimeSurface against a local server, where
// readings arrive in their own time, so they wait with the QTRY macros.
class TestS7Samples : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The context is never activated here. Both a good and a bad sample must leave the point
    // Waiting and the widget without value, problem or quality property, and neither may be
    // relayed.
    void samplesWhileInactiveTouchNothing()
    {
        S7Run run({s7Point("t", s7Binding("plc", "DB1.DBW0", "INT"))});
        RecordingWidget display("NumericDisplay");
        run.bind(display, "n1", s7Binding("plc", "DB1.DBW0", "INT"));
        QSignalSpy seen(&run.context, &RuntimeContext::s7Sample);

        run.deliver(s7SampleOf("DB1.DBW0", "INT", 253));
        run.deliver(s7SampleOf("DB1.DBW0", "INT", QVariant(), "bad"));
        QCOMPARE(seen.size(), 0);
        QCOMPARE(run.context.projectData()->sample("t").quality, DataQuality::Waiting);
        QCOMPARE(display.values.size(), 0);
        QCOMPARE(display.problem(), QString());
        // A property that was never set gives an invalid QVariant, which tells it apart from one
        // set to an empty text.
        QVERIFY(!display.property("s7Quality").isValid());
    }

    // Of the five points only "int" and "scaled" match the sample. "word", "next" and "other" each
    // differ from it in exactly one part: the type, the address and the card.
    void aSampleReachesOnlyTheBindingsOfItsCardAddressAndType()
    {
        S7Run run({s7Point("int", s7Binding("plc", "DB1.DBW0", "INT")),
                   s7Point("word", s7Binding("plc", "DB1.DBW0", "WORD")),
                   s7Point("next", s7Binding("plc", "DB1.DBW2", "INT")),
                   s7Point("other", s7Binding("plc2", "DB1.DBW0", "INT")),
                   s7Point("scaled", s7Binding("plc", "db1.dbw0", "int", "value / 10"))});
        run.context.setActive(true);
        QSignalSpy seen(&run.context, &RuntimeContext::s7Sample);
        // The spies are attached after activation, so a signal raised by activating is not
        // counted. The one delivery below changes two points, "int" and "scaled", and must still
        // give a single valuesChanged.
        QSignalSpy changed(run.context.projectData(), &ProjectData::valuesChanged);

        const S7::Sample sample = s7SampleOf("DB1.DBW0", "INT", 253);
        run.deliver(sample);
        const DataPointSample reading = run.context.projectData()->sample("int");
        QCOMPARE(reading.quality, DataQuality::Valid);
        QCOMPARE(reading.value, QVariant(253));
        QCOMPARE(reading.time, sample.timestamp);
        QCOMPARE(reading.problem, QString());
        // The source of an S7 reading names the card as its link; stream and endpoint keep their
        // blank values.
        QCOMPARE(reading.source.linkId, QString("plc"));
        QCOMPARE(reading.source.streamId, quint64(0));
        QCOMPARE(reading.source.endpoint, QString());
        QCOMPARE(reading.source.encoding, QString("utf-8"));
        // The address and type are compared in their normalised forms.
        QCOMPARE(run.context.projectData()->sample("scaled").value.toDouble(), 25.3);
        for (const char *ignored : {"word", "next", "other"})
            QCOMPARE(run.context.projectData()->sample(ignored).quality, DataQuality::Waiting);
        // Evaluated before the sample is passed on, so a chart reacting to it sees the new values.
        QCOMPARE(changed.size(), 1);
        QCOMPARE(seen.size(), 1);
        QCOMPARE(seen.at(0).at(0).value<S7::Sample>().value, QVariant(253));

        // A sample nothing is bound to is passed on all the same.
        run.deliver(s7SampleOf("M0.0", "BOOL", true));
        QCOMPARE(seen.size(), 2);
    }

    void conversionFailuresAndFailedReadsBecomeQualities_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QString>("state");
        QTest::addColumn<DataQuality>("quality");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("problem");

        // 253 * 2 gives 506.
        QTest::newRow("converted") << "value * 2" << "good" << DataQuality::Valid << QVariant(506) << "";
        // The sample itself is good, so the fault lies in the conversion: the point loses its
        // value and reports the expression text as its problem.
        QTest::newRow("conversion failed") << "value / 0" << "good" << DataQuality::ConversionFailed << QVariant()
                                           << "value / 0";
        // No earlier good sample exists in these rows, so the Old reading has an invalid value.
        // The problem stays empty, since the expression is not what failed.
        QTest::newRow("a failed read") << "value * 2" << "bad" << DataQuality::Old << QVariant() << "";
        QTest::newRow("disconnected") << "" << "disconnected" << DataQuality::Old << QVariant() << "";
    }
    void conversionFailuresAndFailedReadsBecomeQualities()
    {
        QFETCH(QString, expression);
        QFETCH(QString, state);
        QFETCH(DataQuality, quality);
        QFETCH(QVariant, value);
        QFETCH(QString, problem);

        S7Run run({s7Point("t", s7Binding("plc", "DB1.DBW0", "INT", expression))});
        run.context.setActive(true);
        // Only a good state carries the value 253; the others carry an invalid QVariant, as a read
        // without a result would.
        const S7::Sample sample = s7SampleOf("DB1.DBW0", "INT", state == u"good" ? QVariant(253) : QVariant(), state);
        run.deliver(sample);
        const DataPointSample reading = run.context.projectData()->sample("t");
        QCOMPARE(reading.quality, quality);
        QCOMPARE(reading.value, value);
        QCOMPARE(reading.problem, problem);
        // The sample's time is taken over in every row, also where no value results.
        QCOMPARE(reading.time, sample.timestamp);
    }

    void widgetsShowTheStateOfTheirReadings()
    {
        S7Run run({});
        RecordingWidget live("NumericDisplay");
        RecordingWidget waiting("NumericDisplay");
        run.bind(live, "live", s7Binding("plc", "DB1.DBW0", "INT"));
        run.bind(waiting, "waiting", s7Binding("plc", "DB1.DBW2", "INT"));
        run.context.setActive(true);
        // Set beforehand to show that a good sample clears whatever tool tip the widget had.
        live.setToolTip("an old note");

        const S7::Sample good = s7SampleOf("DB1.DBW0", "INT", 253);
        run.deliver(good);
        QCOMPARE(live.values, QVariantList{QVariant(253)});
        QCOMPARE(live.bindingStatus(), Status::Live);
        QCOMPARE(live.toolTip(), QString());
        QCOMPARE(live.property("s7Quality").toString(), QString("good"));
        QCOMPARE(live.property("s7Timestamp").toDateTime(), good.timestamp);

        run.deliver(s7SampleOf("DB1.DBW0", "INT", QVariant(), "S7 读取失败"));
        // A reading that fails after a good one turns the widget from Live to Expired. The
        // sample's state text is appended to the prefix in the problem, and the value count stays
        // at 1 because the failure sends the widget no new value.
        QCOMPARE(live.bindingStatus(), Status::Expired);
        QCOMPARE(live.problem(), QString("旧值 · S7 读取失败"));
        QCOMPARE(live.values.size(), 1);
        QCOMPARE(live.property("s7Quality").toString(), QString("S7 读取失败"));

        // A binding that never went live keeps its status and shows the problem.
        const Status before = waiting.bindingStatus();
        run.deliver(s7SampleOf("DB1.DBW2", "INT", QVariant(), "disconnected"));
        QCOMPARE(waiting.bindingStatus(), before);
        QCOMPARE(waiting.problem(), QString("旧值 · disconnected"));

        // Good again: live, badge gone.
        run.deliver(s7SampleOf("DB1.DBW0", "INT", 254));
        QCOMPARE(live.bindingStatus(), Status::Live);
        QCOMPARE(live.problem(), QString());
        QCOMPARE(live.values.last(), QVariant(254));
    }

    void aPlcReadingFollowsTheServer()
    {
        RecordingFactory factory;
        auto plc = std::make_unique<S7ServerPeer>();
        QString reason;
        QVERIFY2(plc->start(&reason), qPrintable(reason));
        // S7 words are big-endian, so the bytes 00 FD at offset 0 read as the INT 253.
        plc->server.set(Snap7Server::DataBlock, 0, QByteArray::fromHex("00FD"));

        auto surface = std::make_unique<RuntimeSurface>();
        Project project = projectOf({widgetNode("plc", plc->cardType(), {}, {}, plc->cardProperties()),
                                     boundNode("n1", "NumericDisplay", s7Binding("plc", "DB1.DBW0", "INT"))});
        project.logic = QJsonObject{{"points", QJsonArray{s7Point("t", s7Binding("plc", "DB1.DBW0", "INT"))}}};
        surface->build(project, true);
        surface->show();
        RecordingWidget *display = factory.widget("n1");
        QVERIFY(display);
        RuntimeContext *context = surface->context();
        QVERIFY2(plc->connectCard(context, "plc", &reason), qPrintable(reason));

        QTRY_COMPARE(context->projectData()->sample("t").quality, DataQuality::Valid);
        QCOMPARE(context->projectData()->sample("t").value, QVariant(253));
        // The widget gets its own wait, so the test does not assume that it is served at the same
        // moment as the point.
        QTRY_VERIFY(!display->values.isEmpty());
        QCOMPARE(display->values.last(), QVariant(253));
        QCOMPARE(display->bindingStatus(), Status::Live);

        // The PLC goes away: every later sample is no longer good.
        plc->server.stop();
        // The client has to notice the lost connection first, hence the longer limit of ten
        // seconds.
        QTRY_COMPARE_WITH_TIMEOUT(context->projectData()->sample("t").quality, DataQuality::Old, 10000);
        QTRY_VERIFY(display->problem().startsWith(QStringLiteral("旧值 · ")));
        QCOMPARE(display->bindingStatus(), Status::Expired);
        // The exact state text is left open here; it only must not be "good".
        QVERIFY(display->property("s7Quality").toString() != u"good");

        // Back again: Valid after the client's reconnect.
        plc->server.set(Snap7Server::DataBlock, 0, QByteArray::fromHex("00FE"));
        QVERIFY(plc->start(&reason));
        QTRY_COMPARE_WITH_TIMEOUT(context->projectData()->sample("t").value, QVariant(254), 10000);
        QCOMPARE(context->projectData()->sample("t").quality, DataQuality::Valid);
        QTRY_COMPARE(display->bindingStatus(), Status::Live);
        QCOMPARE(display->problem(), QString());

        // The surface goes first, while the server peer still exists; only then does the test wait
        // for the sessions to end.
        surface.reset();
        QVERIFY(S7ServerPeer::waitForSessionsToEnd());
    }

    void readNeedsFollowVisibilityAndCurveOwners()
    {
        RecordingFactory factory;
        auto plc = std::make_unique<S7ServerPeer>();
        QString reason;
        QVERIFY2(plc->start(&reason), qPrintable(reason));

        auto surface = std::make_unique<RuntimeSurface>();
        // DB1.DBW4 is bound by this widget alone, as the points use DBW0 and DBW6. A sample of
        // DBW4 therefore shows that the widget's own need is being read.
        QJsonObject hiddenDisplay = boundNode("hidden", "NumericDisplay", s7Binding("plc", "DB1.DBW4", "INT"));
        // Puts the widget on the second page, pages[1], which is not shown at first.
        hiddenDisplay.insert("tabIndex", 1);
        Project project = projectOf({widgetNode("plc", plc->cardType(), {}, {}, plc->cardProperties()),
                                     widgetNode("tabs", "TabWidget", geometryOf(0, 0, 400, 330), {hiddenDisplay})});
        // A point with the hidden widget's binding keeps reading it.
        project.logic = QJsonObject{{"points", QJsonArray{s7Point("t", s7Binding("plc", "DB1.DBW0", "INT")),
                                                          s7Point("same", s7Binding("plc", "DB1.DBW6", "INT"))}}};
        surface->build(project, true);
        surface->show();
        auto *tabs = dynamic_cast<RecordingPageContainer *>(factory.widget("tabs"));
        QVERIFY(tabs);
        RecordingWidget *hidden = factory.widget("hidden");
        QVERIFY(hidden && !hidden->isVisible());
        RuntimeContext *context = surface->context();
        QVERIFY2(plc->connectCard(context, "plc", &reason), qPrintable(reason));
        QSignalSpy seen(context, &RuntimeContext::s7Sample);
        // No widget shows these two addresses: points are read without anything visible.
        QTRY_VERIFY(s7Seen(seen).contains("DB1.DBW0 good") && s7Seen(seen).contains("DB1.DBW6 good"));

        // A chart's curve is read while its owner lives.
        auto chart = std::make_unique<QObject>();
        // The need is registered under the chart object as its owner, and destroying that object
        // is what ends it. A plain QObject is enough for that.
        context->setS7CurveNeeds(chart.get(), {S7::Need{"plc", *S7::point(objectFromJson(R"({"address": "DB1.DBW2", "dataType": "INT"})"))}});
        QTRY_VERIFY(s7Seen(seen).contains("DB1.DBW2 good"));
        // Checked only after DBW2 has arrived, so reads were demonstrably running while DBW4 was
        // left out.
        QVERIFY(!s7Seen(seen).contains("DB1.DBW4 good"));
        QVERIFY(hidden->values.isEmpty());

        // The page shown: its widget is read; the chart destroyed: its curve no longer.
        tabs->pages[1]->show();
        chart.reset();
        QTRY_VERIFY(s7Seen(seen).contains("DB1.DBW4 good"));
        QTRY_VERIFY(!hidden->values.isEmpty());
        // Samples of reads already under way may still come; after those, none.
        QTest::qWait(300);
        seen.clear();
        // Three further samples of DBW4 show that reading went on for several rounds, in which
        // DBW2 would have turned up if it were still asked for.
        QTRY_VERIFY(s7Seen(seen).count("DB1.DBW4 good") >= 3);
        QVERIFY(!s7Seen(seen).contains("DB1.DBW2 good"));

        // Stopping hands the client an empty list: the PLC is no longer read.
        context->setActive(false);
        // Lets reads already under way finish before the server's event list is cleared. The
        // silence is then measured at the server, because an inactive context relays no samples
        // and its spy would stay quiet even if reading went on.
        QTest::qWait(300);
        plc->server.clearEvents();
        QTest::qWait(400);
        QCOMPARE(plc->server.events().size(), 0);

        surface.reset();
        QVERIFY(S7ServerPeer::waitForSessionsToEnd());
    }
};

TMSL_TEST_MAIN(TestS7Samples)
#include "tst_s7_samples.moc"
