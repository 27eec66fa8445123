/*
 * Sends records, CAN frames and raw bytes into a RuntimeContext and checks what its widgets and
 * project points hold afterwards. A context is configured with cards and points first, widgets are
 * registered and bound to it, and setActive(true) lets the signals of its hub through. The smaller
 * tests state the expected values outright. The larger ones build two sides: one takes records
 * through the hub, the other is handed the reading of each binding by push with a copied entry,
 * and both are compared after every record. Widgets write into logs held outside them, so
 * deliveries to a widget deleted on the way can still be read.
 */
#include "comm/comm_hub.h"
#include "core/catalog/industrial_catalog.h"
#include "core/document/project.h"
#include "core/protocol/line_parser.h"
#include "runtime/modbus_poller.h"
#include "runtime/runtime_context.h"
#include "tests/comm/support/script_link.h"
#include "tests/runtime/recording_widget.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>

#include <cmath>
#include <functional>
#include <memory>

using namespace tmsl;
using tmsl::test::RecordingWidget;
using Status = HmiWidget::BindingStatus;

namespace {

// Takes a new stream id on each call, so two calls with the same link give two sources that
// compete for a binding. A test that means one continuing stream keeps the returned object and
// passes it again.
DataSource sourceOf(const QString &link, const QString &endpoint = {}, const QString &identity = {})
{
    DataSource source;
    source.linkId = link;
    source.streamId = nextDataStream();
    source.endpoint = endpoint;
    source.deviceIdentity = identity;
    return source;
}

// Fills the entry directly and not through BindingEntry::fromWidget, so it has no widget id or
// type. That is enough for acceptsMessage, which is asked about the route and the record. The
// fixed key "v" is the one the routing records carry.
BindingEntry entryOf(const QString &mode, const QString &link, const QString &endpoint = {})
{
    BindingEntry entry;
    entry.parseMode = mode;
    entry.sourceCardId = link;
    entry.sourceEndpoint = endpoint;
    entry.key = "v";
    return entry;
}

// Inserts in the order of the list, so the caller decides the order of the pairs in the record.
// The tests on key order depend on this.
Message messageOf(std::initializer_list<std::pair<QString, QVariant>> pairs)
{
    Message message;
    for (const auto &[key, value] : pairs)
        message.insert(key, value);
    return message;
}

// A variant that has a type and still counts as null: isValid() and isNull() are both true. It
// stands for a key that is present without a value, while a plain QVariant() is not valid at all.
const QVariant kNull = QVariant::fromValue(nullptr);

// A widget that writes what it is handed into a log that outlives it, and deletes another widget
// when it is handed a given text, as a widget's reaction may.
class LoggingWidget : public RecordingWidget {
public:
    LoggingWidget(const QString &type, const QJsonObject &properties, QStringList *log)
        : RecordingWidget(type, properties), m_log(log)
    {
    }

    // The value is recorded and logged before the victim is deleted, so the delivery that causes
    // the deletion shows up in the log ahead of its effects.
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override
    {
        RecordingWidget::applyBoundValue(value, binding);
        // -0.0 == 0 holds, so a comparison cannot tell the two zeros apart and the sign bit is
        // read as well. A negative zero gets a trailing "-" in its log line, a positive one gets
        // nothing.
        const bool negativeZero = value.typeId() == QMetaType::Double && value.toDouble() == 0
                                  && std::signbit(value.toDouble());
        // The type name is part of the line, because 5 and 5.0 have the same text: they log as
        // "value int 5" and "value double 5". An invalid variant has neither type name nor text
        // and logs as "value" followed by two spaces, which some expected lists below spell out.
        m_log->append(QStringLiteral("value %1 %2%3")
                          .arg(QString::fromLatin1(value.typeName()), value.toString(), negativeZero ? "-" : ""));
        if (victim && value == deleteOn)
            delete victim.data();
    }

    // Guarded, so it turns null as soon as the widget is gone, whoever deleted it. A second
    // reading equal to deleteOn then finds no victim and does nothing. Left unset, it switches the
    // deletion off.
    QPointer<QWidget> victim;
    QVariant deleteOn;

protected:
    // Logs the number of the status. The expected lists of the self-deletion test rely on 2 being
    // Live. Status and value lines go into one log, so their order is checked too.
    void bindingStatusChanged(BindingStatus status) override
    {
        RecordingWidget::bindingStatusChanged(status);
        m_log->append(QStringLiteral("status %1").arg(int(status)));
    }

private:
    // Borrowed from the test, which keeps the list alive longer than the widget. The destructor
    // does not write to it.
    QStringList *m_log;
};

// A logging widget that deletes itself from its reaction to going live or to a value, as a widget
// that closes its own page may.
class SelfDeletingWidget : public LoggingWidget {
public:
    // The test table carries this as an int column and casts it back, so the enum needs no
    // registration as a meta type.
    enum class At { Status, Value };
    SelfDeletingWidget(const QString &type, At at, QStringList *log) : LoggingWidget(type, {}, log), m_at(at) {}

    // The deletion is the last statement, since no member may be touched after it. The caller gets
    // control back with its pointer to the widget dangling, which is the situation the test is
    // about. Such a widget must be created with new.
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override
    {
        LoggingWidget::applyBoundValue(value, binding);
        if (m_at == At::Value)
            delete this;
    }

protected:
    // Reacts to Live alone, so the widget survives the waiting status it gets before the first
    // reading. Live is reported ahead of the value, so a widget that deletes itself here must not
    // be handed that value.
    void bindingStatusChanged(BindingStatus status) override
    {
        LoggingWidget::bindingStatusChanged(status);
        if (m_at == At::Status && status == BindingStatus::Live)
            delete this;
    }

private:
    At m_at;
};

// A logging widget that runs a reaction of its own after each value it is handed, before the
// bindings after it take the record.
class ReactingWidget : public LoggingWidget {
public:
    using LoggingWidget::LoggingWidget;

    // The value is logged before the reaction runs, so whatever the reaction does to other widgets
    // comes after this line in time. The bindings behind this one have not taken the record yet.
    void applyBoundValue(const QVariant &value, const BindingEntry &binding) override
    {
        LoggingWidget::applyBoundValue(value, binding);
        if (react)
            react(value);
    }

    // Empty unless a test sets it. It is tested before the call because calling an empty
    // std::function throws.
    std::function<void(const QVariant &)> react;
};

// A running context with one card (TCP "tcp1" unless named) and the given points.
struct Run {
    RuntimeContext context;
    // The card gives the link id that bindings name in sourceCardId. The points are part of the
    // project, so configureData adds their bindings before any that bind() adds, and bindings()
    // lists them first. The context stays inactive, which lets a test bind its widgets before it
    // calls setActive(true).
    explicit Run(const QByteArray &pointsJson = "[]", const QString &cardId = "tcp1",
                 const QString &cardType = "TcpConfigCard")
    {
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", cardId}, {"type", cardType}, {"properties", QJsonObject()}}};
        project.logic = QJsonObject{{"points", QJsonDocument::fromJson(pointsJson).array()}};
        context.configureData(project);
    }
    // Registers the widget and its binding, as a build does.
    void bind(RecordingWidget &widget, const QString &id, const QByteArray &bindingJson)
    {
        // Binding the same id again registers the same widget once more and adds a further
        // binding, so one widget can take several keys. The binding refers to the widget by id and
        // not by pointer.
        context.registerWidget(id, &widget);
        const auto entry = BindingEntry::fromWidget(QJsonObject{
            {"id", id}, {"type", widget.typeName()}, {"properties", widget.properties()},
            {"binding", QJsonDocument::fromJson(bindingJson).object()}});
        // A failing QVERIFY returns from this helper and not from the test, which is marked as
        // failed but goes on without the binding.
        QVERIFY(entry);
        context.addBinding(*entry);
    }
    // Emits the signal of the hub directly, so no link or parser takes part. The decoded record
    // feeds key and path bindings, the raw bytes feed the HEX points. The tests read the results
    // right after the call returns.
    void unit(const Message &message, const DataSource &source, const QByteArray &bytes = {})
    {
        Q_EMIT context.hub()->unitReceived(bytes, message, source);
    }
};

} // namespace

// Each slot is a test of its own, and one with a partner ending in _data runs once per row of that
// table. The class has no fields, and every test builds its own contexts, so nothing a context
// holds passes from one test to the next.
class TestReceiveDispatch : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void routesAcceptTheirSources_data()
    {
        QTest::addColumn<QString>("routeLink");
        QTest::addColumn<QString>("routeEndpoint");
        QTest::addColumn<QString>("sourceLink");
        QTest::addColumn<QString>("sourceEndpoint");
        QTest::addColumn<QString>("identity");
        QTest::addColumn<bool>("accepted");
        // Both an empty route and "@all" take any link. A named link has to match, and a named
        // endpoint is compared with the endpoint of the source or with its identity.
        QTest::newRow("broadcast") << "@all" << "" << "tcp9" << "" << "" << true;
        QTest::newRow("empty route") << "" << "" << "tcp9" << "" << "" << true;
        QTest::newRow("same link") << "tcp1" << "" << "tcp1" << "" << "" << true;
        QTest::newRow("other link") << "tcp1" << "" << "tcp2" << "" << "" << false;
        QTest::newRow("same endpoint") << "tcp1" << "10.0.0.2:502" << "tcp1" << "10.0.0.2:502" << "" << true;
        // The route names "plc-a", which differs from the endpoint of the source but equals its
        // identity, so the record is accepted. The next row keeps the identity and drops the
        // endpoint, and the record is refused.
        QTest::newRow("identity with endpoint") << "tcp1" << "plc-a" << "tcp1" << "10.0.0.2:502" << "plc-a" << true;
        QTest::newRow("identity without endpoint") << "tcp1" << "plc-a" << "tcp1" << "" << "plc-a" << false;
    }
    // The context has no cards, widgets or points here, so the answer comes from the entry, the
    // record and the source alone.
    void routesAcceptTheirSources()
    {
        QFETCH(QString, routeLink);
        QFETCH(QString, routeEndpoint);
        QFETCH(QString, sourceLink);
        QFETCH(QString, sourceEndpoint);
        QFETCH(QString, identity);
        QFETCH(bool, accepted);
        RuntimeContext context;
        const BindingEntry entry = entryOf(ParseMode::KeyValue, routeLink, routeEndpoint);
        QCOMPARE(context.acceptsMessage(entry, messageOf({{"v", 1}}), sourceOf(sourceLink, sourceEndpoint, identity)),
                 accepted);
        // Modes fed by other paths never take decoded records.
        for (const Word mode : {ParseMode::DataPoint, ParseMode::HexBytes, ParseMode::CanSignal, ParseMode::S7})
            QVERIFY(!context.acceptsMessage(entryOf(mode, routeLink, routeEndpoint), messageOf({{"v", 1}}),
                                            sourceOf(sourceLink, sourceEndpoint, identity)));
    }

    // A source marked fromModbusSlave is accepted without any slave number to compare. One that
    // merely parses Modbus needs a number to match, either the filter of the binding or the
    // default of its link.
    void modbusRecordsNeedTheRightSlave()
    {
        RuntimeContext context;
        BindingEntry entry = entryOf(ParseMode::Modbus, "");
        const Message reply = messageOf({{"slave", 5}});
        DataSource slave = sourceOf("mb1");
        slave.fromModbusSlave = true;
        QVERIFY(context.acceptsMessage(entry, reply, slave));
        DataSource plain = sourceOf("mb1");
        QVERIFY(!context.acceptsMessage(entry, reply, plain));
        plain.parsesModbus = true;
        // No registered link owns the stream, so there is no default slave to compare with.
        QVERIFY(!context.acceptsMessage(entry, reply, plain));
        // The record says slave 5, and now the filter does too, so the missing default no longer
        // matters and the same source is accepted.
        entry.mbSlaveFilter = 5;
        QVERIFY(context.acceptsMessage(entry, reply, plain));
    }

    // With no filter set, the slave number is compared with the default of the link that owns the
    // stream. That needs a link registered in the hub, unlike the hand-made sources of the
    // previous test.
    void modbusRecordsWithoutAFilterTakeTheLinksDefaultSlave()
    {
        RuntimeContext context;
        ScriptLink link;
        QVERIFY(link.setParser(QStringLiteral("modbus"), {}));
        link.setConnected(true);
        context.hub()->addLink(&link, QStringLiteral("mb1"));
        // Taken from the link itself, so its stream id is the one the context can trace back to
        // the registered link. A source from sourceOf() would carry a stream that no link owns.
        const DataSource source = link.dataSource();
        QVERIFY(source.parsesModbus);
        const BindingEntry entry = entryOf(ParseMode::Modbus, "");
        // Without poller settings the default is slave 1, so 1 is accepted and 5 refused. Once the
        // settings name slave 5, the same two records with the same source swap their answers.
        QVERIFY(context.acceptsMessage(entry, messageOf({{"slave", 1}}), source));
        QVERIFY(!context.acceptsMessage(entry, messageOf({{"slave", 5}}), source));

        QObject card;
        ModbusPoller::Settings settings;
        settings.defaultSlave = 5;
        context.modbusPoller()->setLinkCard(&card, &link, settings);
        QVERIFY(!context.acceptsMessage(entry, messageOf({{"slave", 1}}), source));
        QVERIFY(context.acceptsMessage(entry, messageOf({{"slave", 5}}), source));
        // The link was declared after the context and is destroyed before it, so the hub has to
        // let go of it first.
        context.hub()->removeLink(&link);
    }

    // Two HEX points share header AA and tail 55, and one block of bytes carries three whole
    // frames. Offsets count from behind the header: in AA 01 02 55 offset 0 reads 1 and offset 1
    // reads 2.
    void pointsFramedAlikeAreEvaluatedFrameByFrame()
    {
        Run run(R"([
            {"name": "a", "binding": {"parseMode": "HEX字节提取", "frameHeader": "AA", "frameTail": "55",
                                      "byteOffset": 0, "dataType": "uint8", "sourceCardId": "tcp1"}},
            {"name": "b", "binding": {"parseMode": "HEX字节提取", "frameHeader": "AA", "frameTail": "55",
                                      "byteOffset": 1, "dataType": "uint8", "sourceCardId": "tcp1"}}])");
        run.context.setActive(true);
        // Every pass must see both points of one frame, never a mix of two frames.
        QList<QPair<QVariant, QVariant>> passes;
        ProjectData *data = run.context.projectData();
        // Both samples are read inside the signal, while the pass is current, since after the call
        // only the last frame could be seen. The connection is made after activation, so the count
        // of 3 covers the frames and nothing from the start.
        connect(data, &ProjectData::valuesChanged, this,
                [&] { passes.append({data->sample("a").value, data->sample("b").value}); });
        run.unit(Message(), sourceOf("tcp1"), QByteArray::fromHex("AA0102" "55" "AA0304" "55" "AA0506" "55"));
        QCOMPARE(passes.size(), 3);
        QCOMPARE(passes.at(0), (QPair<QVariant, QVariant>{1, 2}));
        QCOMPARE(passes.at(1), (QPair<QVariant, QVariant>{3, 4}));
        QCOMPARE(passes.at(2), (QPair<QVariant, QVariant>{5, 6}));
    }

    // The two rows differ in transportFrames alone: 3 marks a message put together from several
    // frames, 0 a frame taken as it came.
    void j1939MessagesReachEveryPriorityButPlainFramesDoNot_data()
    {
        QTest::addColumn<int>("transportFrames");
        QTest::addColumn<bool>("reached");
        QTest::newRow("reassembled message") << 3 << true;
        QTest::newRow("plain frame") << 0 << false;
    }
    void j1939MessagesReachEveryPriorityButPlainFramesDoNot()
    {
        QFETCH(int, transportFrames);
        QFETCH(bool, reached);
        Run run("[]", "can1", "CanConfigCard");
        RecordingWidget widget("NumericDisplay");
        // Priority 3 in the binding, priority 6 on the bus.
        run.bind(widget, "n", R"({"parseMode": "CAN信号", "canId": "0CFEF100", "canBitLength": 8})");
        run.context.setActive(true);
        CanFrame frame;
        // The priority sits in bits 26 to 28: 0x0CFEF100 gives 3 and 0x18FEF100 gives 6, while all
        // lower bits agree. A reassembled message therefore matches the binding, and a plain frame
        // is compared with its priority and does not. The first data byte 2A is the 42 expected
        // below.
        frame.id = 0x18FEF100;
        frame.extended = true;
        frame.data = QByteArray::fromHex("2A00000000000000");
        frame.transportFrames = transportFrames;
        Q_EMIT run.context.hub()->canFrameDecoded(frame, Message(), sourceOf("can1"));
        QCOMPARE(widget.values, reached ? QList<QVariant>{42} : QList<QVariant>{});
    }

    // Frames of one identifier on two buses reach only the bindings of their own bus, also when the
    // bindings of the buses alternate.
    void canSignalsFollowTheirBus()
    {
        RuntimeContext context;
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "can1"}, {"type", "CanConfigCard"}, {"properties", QJsonObject()}},
                                     QJsonObject{{"id", "can2"}, {"type", "CanConfigCard"}, {"properties", QJsonObject()}}};
        context.configureData(project);
        RecordingWidget first("NumericDisplay");
        RecordingWidget second("NumericDisplay");
        RecordingWidget third("NumericDisplay");
        // The second bus sits between two bindings of the first. Bindings that share an identifier
        // but not a bus must not be treated as one run, or the third widget would miss its 5 or
        // take the 7.
        const QList<std::pair<RecordingWidget *, QString>> bound{{&first, "can1"}, {&second, "can2"}, {&third, "can1"}};
        for (qsizetype i = 0; i < bound.size(); ++i) {
            const QString id = QStringLiteral("w%1").arg(i);
            context.registerWidget(id, bound.at(i).first);
            const QJsonObject binding{{"parseMode", "CAN信号"}, {"canId", "123"}, {"canBitLength", 8},
                                      {"sourceCardId", bound.at(i).second}};
            const auto entry = BindingEntry::fromWidget(QJsonObject{
                {"id", id}, {"type", bound.at(i).first->typeName()}, {"binding", binding}});
            QVERIFY(entry);
            context.addBinding(*entry);
        }
        context.setActive(true);
        CanFrame frame;
        // The binding text "123" is read as hexadecimal, so it matches 0x123. The same frame
        // object is sent twice with new data, and only the source tells the buses apart.
        frame.id = 0x123;
        frame.data = QByteArray::fromHex("05");
        Q_EMIT context.hub()->canFrameDecoded(frame, Message(), sourceOf("can1"));
        frame.data = QByteArray::fromHex("07");
        Q_EMIT context.hub()->canFrameDecoded(frame, Message(), sourceOf("can2"));
        QCOMPARE(first.values, QList<QVariant>({5}));
        QCOMPARE(second.values, QList<QVariant>({7}));
        QCOMPARE(third.values, QList<QVariant>({5}));
    }

    // A remote frame asks for data and carries none. Reading it like a data frame would find the
    // 8-bit signal out of reach and turn a good point invalid.
    void remoteFramesNeverInvalidateAPoint()
    {
        Run run(R"([{"name": "rpm", "binding": {"parseMode": "CAN信号", "canId": "100", "canBitLength": 8,
                                                "sourceCardId": "can1"}}])",
                "can1", "CanConfigCard");
        run.context.setActive(true);
        const DataSource bus = sourceOf("can1");
        CanFrame frame;
        frame.id = 0x100;
        frame.data = QByteArray::fromHex("07");
        Q_EMIT run.context.hub()->canFrameDecoded(frame, Message(), bus);
        QCOMPARE(run.context.projectData()->sample("rpm").quality, DataQuality::Valid);
        // Same identifier and same bus, so nothing but the remote flag keeps this empty frame from
        // the point, which stays valid at 7. The empty frame sent last lacks the flag and makes
        // the point invalid.
        CanFrame remote = frame;
        remote.remote = true;
        remote.data.clear();
        Q_EMIT run.context.hub()->canFrameDecoded(remote, Message(), bus);
        QCOMPARE(run.context.projectData()->sample("rpm").quality, DataQuality::Valid);
        QCOMPARE(run.context.projectData()->sample("rpm").value, QVariant(7));
        // A data frame too short for the signal does.
        CanFrame empty = frame;
        empty.data.clear();
        Q_EMIT run.context.hub()->canFrameDecoded(empty, Message(), bus);
        QCOMPARE(run.context.projectData()->sample("rpm").quality, DataQuality::Invalid);
    }

    // The context is configured but setActive(true) is not called. The records match the point in
    // link and key, so without that rule both signals would feed it. No report is sent and the
    // point stays Waiting, not Invalid.
    void inactiveContextIgnoresEverything()
    {
        Run run(R"([{"name": "t", "binding": {"parseMode": "键值匹配", "key": "t", "sourceCardId": "tcp1"}}])");
        QSignalSpy values(run.context.projectData(), &ProjectData::valuesChanged);
        run.unit(messageOf({{"t", 1}}), sourceOf("tcp1"));
        Q_EMIT run.context.hub()->canFrameDecoded(CanFrame(), messageOf({{"t", 1}}), sourceOf("tcp1"));
        QCOMPARE(values.size(), 0);
        QCOMPARE(run.context.projectData()->sample("t").quality, DataQuality::Waiting);
    }

    // Separates a reading that is there but empty from one that is absent. For path "a.b", a map
    // with b set to null makes the point Invalid, while a map holding just c leaves it Waiting.
    // The quality travels as an int, as the casts in the rows show.
    void presentButEmptyReadingsInvalidatePoints_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("quality");
        QTest::newRow("null at the path") << "a" << "a" << kNull << int(DataQuality::Invalid);
        QTest::newRow("other key") << "a" << "b" << QVariant(1) << int(DataQuality::Waiting);
        QTest::newRow("nested path missing") << "a.b" << "a" << QVariant(QVariantMap{{"c", 1}}) << int(DataQuality::Waiting);
        QTest::newRow("nested null") << "a.b" << "a" << QVariant(QVariantMap{{"b", kNull}}) << int(DataQuality::Invalid);
        QTest::newRow("nested value") << "a.b" << "a" << QVariant(QVariantMap{{"b", 7}}) << int(DataQuality::Valid);
    }
    // Each row starts from a new context, so the point is still Waiting before its one record and
    // the quality afterwards comes from that record alone.
    void presentButEmptyReadingsInvalidatePoints()
    {
        QFETCH(QString, path);
        QFETCH(QString, key);
        QFETCH(QVariant, value);
        QFETCH(int, quality);
        Run run("[{\"name\": \"p\", \"binding\": {\"parseMode\": \"JSON路径\", \"jsonPath\": \"" + path.toUtf8()
                + "\", \"sourceCardId\": \"tcp1\"}}]");
        run.context.setActive(true);
        run.unit(messageOf({{key, value}}), sourceOf("tcp1"));
        QCOMPARE(int(run.context.projectData()->sample("p").quality), quality);
    }

    // Key-value readings: which records reach a widget and a point reading the same key.
    void keyedReadingsReachTheirBindings_data()
    {
        QTest::addColumn<QString>("widgetType");
        QTest::addColumn<QString>("sourceLink");
        QTest::addColumn<bool>("fromCan");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("keyPresent");
        QTest::addColumn<int>("widgetValues");
        QTest::addColumn<int>("pointQuality");
        const int valid = int(DataQuality::Valid);
        const int invalid = int(DataQuality::Invalid);
        const int waiting = int(DataQuality::Waiting);
        // The base case: one value for the widget and a valid point. The rows after it change the
        // key, the link, the reading, the widget type or the CAN flag.
        QTest::newRow("value") << "Label" << "tcp1" << false << QVariant(5) << true << 1 << valid;
        QTest::newRow("key missing") << "Label" << "tcp1" << false << QVariant(5) << false << 0 << waiting;
        QTest::newRow("other link") << "Label" << "tcp2" << false << QVariant(5) << true << 0 << waiting;
        // An empty reading makes the point invalid, yet a Label is not called at all. A
        // StatusWordPanel takes empty readings, so the next row expects one delivery for the same
        // record.
        QTest::newRow("null to a label") << "Label" << "tcp1" << false << kNull << true << 0 << invalid;
        QTest::newRow("null to a status panel") << "StatusWordPanel" << "tcp1" << false << kNull << true << 1 << invalid;
        // QVariant(QString()) is a text of no length and not a missing reading, so the point
        // counts it as valid.
        QTest::newRow("empty text to a timing chart")
            << "DigitalTimingChart" << "tcp1" << false << QVariant(QString()) << true << 1 << valid;
        // A record flagged as CAN still reaches the key binding of the widget, but points take
        // nothing from it, so the point stays Waiting although key and link match.
        QTest::newRow("CAN record feeds only the widget") << "Label" << "tcp1" << true << QVariant(5) << true << 1 << waiting;
    }
    // Sends a single record to a new context. The extra widget reads key "w", which no record here
    // carries, so it shows whether a reading ever goes to a binding of another key.
    void keyedReadingsReachTheirBindings()
    {
        QFETCH(QString, widgetType);
        QFETCH(QString, sourceLink);
        QFETCH(bool, fromCan);
        QFETCH(QVariant, value);
        QFETCH(bool, keyPresent);
        QFETCH(int, widgetValues);
        QFETCH(int, pointQuality);
        Run run(R"([{"name": "p", "binding": {"parseMode": "键值匹配", "key": "v", "sourceCardId": "tcp1"}}])");
        RecordingWidget other("Label");
        run.bind(other, "other", R"({"parseMode": "键值匹配", "key": "w", "sourceCardId": "tcp1"})");
        RecordingWidget widget(widgetType);
        run.bind(widget, "w", R"({"parseMode": "键值匹配", "key": "v", "sourceCardId": "tcp1"})");
        run.context.setActive(true);
        DataSource source = sourceOf(sourceLink);
        source.isCan = fromCan;
        run.unit(keyPresent ? messageOf({{"x", 1}, {"v", value}}) : messageOf({{"x", 1}}), source);
        QCOMPARE(widget.values.size(), widgetValues);
        QVERIFY(other.values.isEmpty());
        QCOMPARE(int(run.context.projectData()->sample("p").quality), pointQuality);
    }

    // A record reaches the bindings in the order they were added, whatever the order of its keys
    // and however many it holds.
    void bindingsTakeARecordInBindingOrder_data()
    {
        QTest::addColumn<int>("fillerKeys");
        QTest::newRow("short record") << 0;
        QTest::newRow("long record") << 12;
    }
    void bindingsTakeARecordInBindingOrder()
    {
        QFETCH(int, fillerKeys);
        Run run(R"([{"name": "p", "binding": {"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"}}])");
        RecordingWidget widget("Label");
        // Three bindings of one widget, with a path binding between two key bindings. A dispatch
        // that served all key bindings first and the paths later would show 1, 2, 3 and not 1, 3,
        // 2.
        run.bind(widget, "w", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"})");
        run.bind(widget, "w", R"({"parseMode": "JSON路径", "jsonPath": "c", "sourceCardId": "tcp1"})");
        run.bind(widget, "w", R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"})");
        RecordingWidget unread("Label");
        run.bind(unread, "u", R"({"parseMode": "键值匹配", "key": "z", "sourceCardId": "tcp1"})");
        run.context.setActive(true);
        // The key of the first binding is inserted last: the record runs b, c, the fillers, then
        // a. With 12 fillers it has 15 keys, so a short and a long record are both tried. The
        // widget must still show a, c, b.
        Message message = messageOf({{"b", 2}, {"c", 3}});
        for (int i = 0; i < fillerKeys; ++i)
            message.insert(QStringLiteral("f%1").arg(i), i);
        message.insert("a", 1);
        run.unit(message, sourceOf("tcp1"));
        QStringList shown;
        for (const QVariant &value : std::as_const(widget.values))
            shown.append(value.toString());
        QCOMPARE(shown, QStringList({"1", "3", "2"}));
        QVERIFY(unread.values.isEmpty());
        QCOMPARE(run.context.projectData()->sample("p").value, QVariant(2));
    }

    // Records of one shape follow one another; a binding added or a project built anew in between
    // still takes the next record of that shape.
    void bindingsAddedBetweenRecordsTakeTheNextOne()
    {
        // The first record has shape a, b and is seen when one binding exists. Whatever was kept
        // for that shape has to be renewed once more bindings arrive, so the second record gives 4
        // to the new key binding and 3 to the new path binding.
        Run run;
        RecordingWidget first("Label");
        run.bind(first, "a", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"})");
        run.context.setActive(true);
        const DataSource source = sourceOf("tcp1");
        run.unit(messageOf({{"a", 1}, {"b", 2}}), source);
        RecordingWidget second("Label");
        run.bind(second, "b", R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"})");
        RecordingWidget third("Label");
        run.bind(third, "c", R"({"parseMode": "JSON路径", "jsonPath": "a", "sourceCardId": "tcp1"})");
        run.unit(messageOf({{"a", 3}, {"b", 4}}), source);
        QCOMPARE(first.values, QList<QVariant>({1, 3}));
        QCOMPARE(second.values, QList<QVariant>({4}));
        QCOMPARE(third.values, QList<QVariant>({3}));

        // Clearing drops the old bindings, so the first widget stays at 1 and 3. The project is
        // then configured again and the record of the same shape and stream must reach the new
        // binding, not anything remembered from before.
        run.context.clear();
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}}};
        run.context.configureData(project);
        run.context.setActive(true);
        RecordingWidget rebuilt("Label");
        run.bind(rebuilt, "r", R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"})");
        run.unit(messageOf({{"a", 5}, {"b", 6}}), source);
        QCOMPARE(first.values, QList<QVariant>({1, 3}));
        QCOMPARE(rebuilt.values, QList<QVariant>({6}));
    }

    // A binding shows for its second reading what it would show for that reading alone, whether the
    // reading repeats the first or only looks like it.
    void readingsAreConvertedAsTheyAre_data()
    {
        QTest::addColumn<QVariant>("first");
        QTest::addColumn<QVariant>("second");
        // Several pairs look equal and are not the same reading: 5 and 5.0 compare equal as
        // variants but have different types, and 0.0 and -0.0 differ in the sign alone. A repeated
        // reading may reuse a result, a lookalike may not.
        QTest::newRow("same integer") << QVariant(5) << QVariant(5);
        QTest::newRow("integer then double") << QVariant(5) << QVariant(5.0);
        QTest::newRow("long then int") << QVariant(qlonglong(4)) << QVariant(4);
        QTest::newRow("zero then negative zero") << QVariant(0.0) << QVariant(-0.0);
        QTest::newRow("same double") << QVariant(2.5) << QVariant(2.5);
        QTest::newRow("bool then int") << QVariant(true) << QVariant(1);
        QTest::newRow("same text") << QVariant(QStringLiteral("8")) << QVariant(QStringLiteral("8"));
        QTest::newRow("text then other") << QVariant(QStringLiteral("8")) << QVariant(QStringLiteral("x"));
        QTest::newRow("failing text twice") << QVariant(QStringLiteral("x")) << QVariant(QStringLiteral("x"));
        QTest::newRow("failing then number") << QVariant(QStringLiteral("x")) << QVariant(2);
    }
    // One run gets both readings, the other gets just the second. If anything of the first reading
    // leaked into the second, the two would end in different types, values, badges or point
    // qualities.
    void readingsAreConvertedAsTheyAre()
    {
        QFETCH(QVariant, first);
        QFETCH(QVariant, second);
        const QByteArray points =
            R"([{"name": "p", "binding": {"parseMode": "键值匹配", "key": "v", "sourceCardId": "tcp1", "expression": "value * 2"}}])";
        const QByteArray binding = R"({"parseMode": "键值匹配", "key": "v", "sourceCardId": "tcp1", "expression": "value * 2"})";
        Run steady(points);
        RecordingWidget widget("Label");
        steady.bind(widget, "w", binding);
        steady.context.setActive(true);
        Run fresh(points);
        RecordingWidget alone("Label");
        fresh.bind(alone, "w", binding);
        fresh.context.setActive(true);
        const DataSource source = sourceOf("tcp1");
        steady.unit(messageOf({{"v", first}}), source);
        steady.unit(messageOf({{"v", second}}), source);
        fresh.unit(messageOf({{"v", second}}), sourceOf("tcp1"));
        QVERIFY(!widget.values.isEmpty() && !alone.values.isEmpty());
        // Types are compared separately because variants of different number types can compare
        // equal, so the value check alone would pass 10 for 10.0.
        QCOMPARE(widget.values.last().typeId(), alone.values.last().typeId());
        QCOMPARE(widget.values.last(), alone.values.last());
        // A hidden badge counts as no text, since it may still hold the text of an earlier
        // problem. isHidden() is used because no widget is put on screen here, and isVisible() is
        // false for a child of an unshown parent.
        const auto badgeText = [](const RecordingWidget &shown) {
            return shown.bindingBadge() && !shown.bindingBadge()->isHidden() ? shown.bindingBadge()->text() : QString();
        };
        QCOMPARE(badgeText(widget), badgeText(alone));
        const DataPointSample point = steady.context.projectData()->sample("p");
        const DataPointSample alonePoint = fresh.context.projectData()->sample("p");
        QCOMPARE(int(point.quality), int(alonePoint.quality));
        // A failed conversion keeps the point's last known value, which only the steady run has.
        if (point.quality == DataQuality::Valid) {
            QCOMPARE(point.value.typeId(), alonePoint.value.typeId());
            QCOMPARE(point.value, alonePoint.value);
            // Equality does not tell -0.0 from 0.0, so the sign is compared too. This matters for
            // the row that goes from zero to negative zero.
            if (point.value.typeId() == QMetaType::Double)
                QCOMPARE(std::signbit(point.value.toDouble()), std::signbit(alonePoint.value.toDouble()));
        }
    }

    // Bindings of one conversion text each show their own reading converted, whatever the
    // bindings before them converted.
    void conversionsFollowTheirTextAndReading()
    {
        // Three widget bindings and the point share the text "value * 2", but not all of them read
        // the same key. A converted result may be shared only where both the text and the reading,
        // type included, are the same.
        Run run(R"([{"name": "p", "binding": {"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1", "expression": "value * 2"}}])");
        RecordingWidget doubled("NumericDisplay");
        run.bind(doubled, "d", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1", "expression": "value * 2"})");
        RecordingWidget otherKey("NumericDisplay");
        run.bind(otherKey, "o", R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1", "expression": "value * 2"})");
        RecordingWidget tripled("NumericDisplay");
        run.bind(tripled, "t", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1", "expression": "value * 3"})");
        RecordingWidget again("NumericDisplay");
        run.bind(again, "g", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1", "expression": "value * 2"})");
        run.context.setActive(true);
        const DataSource source = sourceOf("tcp1");
        // In one record a is the integer 5 and b the double 5.0. Under "value * 2" they give a
        // qlonglong 10 and a double 10. The next record swaps the types, so a result matched by
        // text and plain equality would come out with the wrong type.
        run.unit(messageOf({{"a", 5}, {"b", 5.0}}), source);
        run.unit(messageOf({{"a", 5.0}, {"b", 5}}), source);
        // Typed, since 10 and 10.0 compare equal as QVariants.
        const auto typed = [](const QList<QVariant> &values) {
            QStringList shown;
            for (const QVariant &value : values)
                shown.append(QStringLiteral("%1:%2").arg(QString::fromLatin1(value.typeName()), value.toString()));
            return shown;
        };
        QCOMPARE(typed(doubled.values), QStringList({"qlonglong:10", "double:10"}));
        QCOMPARE(typed(otherKey.values), QStringList({"double:10", "qlonglong:10"}));
        QCOMPARE(typed(tripled.values), QStringList({"qlonglong:15", "double:15"}));
        QCOMPARE(typed(again.values), typed(doubled.values));
        const QVariant point = run.context.projectData()->sample("p").value;
        // The last record carried b as an integer, so the point ends with an integer 10, although
        // the record before gave it a double.
        QCOMPARE(point.typeId(), int(QMetaType::LongLong));
        QCOMPARE(point, QVariant(qint64(10)));
    }

    // The source did deliver, so the binding is live even though 4 / 0 has no result. The widget
    // is handed one invalid value in place of the old reading, and the badge names the conversion
    // that failed. The binding has no source card and so takes the record from tcp1.
    void conversionFailureShowsOnTheWidgetAndKeepsItLive()
    {
        Run run;
        RecordingWidget widget("Label");
        run.bind(widget, "w", R"({"parseMode": "键值匹配", "key": "v", "expression": "value / 0"})");
        run.context.setActive(true);
        run.unit(messageOf({{"v", 4}}), sourceOf("tcp1"));
        QCOMPARE(widget.bindingStatus(), Status::Live);
        QCOMPARE(widget.problem(), QString("换算失败 · value / 0"));
        QCOMPARE(widget.values.size(), 1);
        QVERIFY(!widget.values.constFirst().isValid());
    }

    void gaugesGetRawValuesOnlyWithColourRanges_data()
    {
        QTest::addColumn<QJsonObject>("properties");
        QTest::addColumn<bool>("raw");
        // Both rows ask for 2 decimals. Without ranges the gauge is handed the formatted reading,
        // with ranges it gets the full 1.23456.
        QTest::newRow("no ranges") << QJsonObject{{"decimals", 2}} << false;
        QTest::newRow("ranges") << QJsonObject{{"decimals", 2}, {"colorRanges", QJsonArray{QJsonObject{{"max", 10}}}}}
                                << true;
    }
    void gaugesGetRawValuesOnlyWithColourRanges()
    {
        QFETCH(QJsonObject, properties);
        QFETCH(bool, raw);
        Run run;
        RecordingWidget widget("GaugeMeter", properties);
        run.bind(widget, "g", R"({"parseMode": "键值匹配", "key": "v"})");
        run.context.setActive(true);
        run.unit(messageOf({{"v", 1.23456}}), sourceOf("tcp1"));
        QCOMPARE(widget.values.size(), 1);
        // The expected value comes from the formatValue of the binding itself, so the test fixes
        // which path is taken and not how the formatted result looks.
        const BindingEntry &entry = run.context.bindings().constFirst();
        QCOMPARE(widget.values.constFirst(), raw ? QVariant(1.23456) : entry.formatValue(1.23456));
    }

    // The registry decides which widget a binding's readings reach, also after it changed in the
    // middle of a run: a widget entered later under the same id takes the next reading, one that
    // was deleted takes none.
    void readingsFollowTheWidgetRegisteredUnderTheId()
    {
        // One binding is added and never changed, while the widget behind its id changes three
        // times: replaced, deleted, then replaced again. The first widget is still alive after its
        // replacement and must stay at its single value 1.
        Run run;
        RecordingWidget first("NumericDisplay");
        run.bind(first, "w", R"({"parseMode": "键值匹配", "key": "v", "expression": "  "})");
        run.context.setActive(true);
        const DataSource device = sourceOf("tcp1");
        run.unit(messageOf({{"v", 1}}), device);
        // Held by pointer so that it can be destroyed between two records while the id remains
        // registered.
        auto second = std::make_unique<RecordingWidget>("NumericDisplay");
        run.context.registerWidget("w", second.get());
        run.unit(messageOf({{"v", 2}}), device);
        second.reset();
        // The widget registered under the id is gone, so this record has nowhere to go. A dispatch
        // that kept a bare pointer to the widget would call into freed memory here.
        run.unit(messageOf({{"v", 3}}), device);
        RecordingWidget third("NumericDisplay");
        // The binding was not added again, yet the new widget takes reading 4 and goes live,
        // because the id is looked up anew after the change.
        run.context.registerWidget("w", &third);
        run.unit(messageOf({{"v", 4}}), device);
        QCOMPARE(first.values, QList<QVariant>{1});
        QCOMPARE(third.values, QList<QVariant>{4});
        QCOMPARE(third.bindingStatus(), Status::Live);
    }

    // Each widget's source-following state is the one the context's table holds: a copy of the
    // table handed out earlier keeps what it held, a second source is a competitor, and a restart
    // forgets the first source.
    void widgetSourcesFollowTheTableAcrossCopiesAndRestarts()
    {
        Run run;
        RecordingWidget a("NumericDisplay");
        RecordingWidget b("NumericDisplay");
        run.bind(a, "a", R"({"parseMode": "键值匹配", "key": "v"})");
        run.bind(b, "b", R"({"parseMode": "键值匹配", "key": "w"})");
        run.context.setActive(true);
        // Two streams of one link. The records below use first until the binding is settled on it,
        // and second then acts as the competitor.
        const DataSource first = sourceOf("tcp1");
        const DataSource second = sourceOf("tcp1");
        run.unit(messageOf({{"v", 1}, {"w", 10}}), first);
        // The hash shares its data with the table of the context until one of them changes. The
        // next record writes to the table, and the copy must still show 1 and 10 afterwards, so an
        // update may not write through to shared data.
        const QHash<QString, RoutedSample> copy = run.context.routedSamples();
        run.unit(messageOf({{"v", 2}, {"w", 20}}), first);
        QCOMPARE(copy.value("a").sample().value, QVariant(1));
        QCOMPARE(copy.value("b").sample().value, QVariant(10));
        QCOMPARE(run.context.routedSamples().value("a").sample().value, QVariant(2));
        // Widget a has followed the first stream, so the same key from the second one makes the
        // source ambiguous: the widget expires and the 3 is not shown. Widget b has no w in this
        // record and is not affected.
        run.unit(messageOf({{"v", 3}}), second);
        QCOMPARE(a.bindingStatus(), Status::Expired);
        QCOMPARE(run.context.routedSamples().value("a").sample().quality, DataQuality::SourceNotUnique);
        run.unit(messageOf({{"w", 30}}), first);
        QCOMPARE(b.bindingStatus(), Status::Live);
        // Stopping and starting clears which stream each binding follows. The second stream,
        // refused for v a moment ago, is then the first to deliver and is accepted with 4 and 40.
        run.context.setActive(false);
        run.context.setActive(true);
        run.unit(messageOf({{"v", 4}, {"w", 40}}), second);
        QCOMPARE(a.bindingStatus(), Status::Live);
        QCOMPARE(a.values, (QList<QVariant>{1, 2, 4}));
        QCOMPARE(b.values, (QList<QVariant>{10, 20, 30, 40}));
        QCOMPARE(run.context.routedSamples().value("b").sample().source.streamId, second.streamId);
    }

    // Hands a sample straight to applyWidgetSample, the step that turns a sample into widget
    // state, so no waiting or clock is needed.
    void oldSamplesExpireWithoutChangingTheValue()
    {
        Run run;
        RecordingWidget widget("NumericDisplay");
        run.bind(widget, "n", R"({"parseMode": "键值匹配", "key": "v"})");
        run.context.setActive(true);
        run.unit(messageOf({{"v", 5}}), sourceOf("tcp1"));
        QCOMPARE(widget.values, QList<QVariant>{5});
        // Only quality and problem are filled in, the value stays invalid. The widget must go on
        // showing 5, so an old sample may change the status and the badge but not the value. The
        // badge text joins the name of the quality and the problem.
        DataPointSample old;
        old.quality = DataQuality::Old;
        old.problem = "等待原来源 tcp1 重新送达数据";
        run.context.applyWidgetSample(run.context.bindings().constFirst(), old);
        QCOMPARE(widget.bindingStatus(), Status::Expired);
        QCOMPARE(widget.values, QList<QVariant>{5});
        QCOMPARE(widget.problem(), QString("旧值 · 等待原来源 tcp1 重新送达数据"));
    }

    // The widget is bound to the point and not to the link, so it sees the record after the point
    // has judged it.
    void dataPointWidgetsFollowThePointQuality()
    {
        Run run(R"([{"name": "t", "binding": {"parseMode": "键值匹配", "key": "t", "sourceCardId": "tcp1"}}])");
        RecordingWidget widget("NumericDisplay");
        run.bind(widget, "n", R"({"parseMode": "工程数据点", "key": "t"})");
        run.context.setActive(true);
        const DataSource device = sourceOf("tcp1");
        QCOMPARE(widget.bindingStatus(), Status::Waiting);
        run.unit(messageOf({{"t", 3}}), device);
        QCOMPARE(widget.bindingStatus(), Status::Live);
        QCOMPARE(widget.values, QList<QVariant>{3});
        // The null makes the point invalid. The widget expires and names the problem, but keeps 3
        // on show and is handed no new value. The next good reading clears the problem and brings
        // it back to live.
        run.unit(messageOf({{"t", kNull}}), device);
        QCOMPARE(widget.bindingStatus(), Status::Expired);
        QCOMPARE(widget.problem(), QString("数据无效"));
        QCOMPARE(widget.values, QList<QVariant>{3});
        run.unit(messageOf({{"t", 4}}), device);
        QCOMPARE(widget.bindingStatus(), Status::Live);
        QVERIFY(widget.problem().isEmpty());
        QCOMPARE(widget.values, (QList<QVariant>{3, 4}));
    }

    // The points fed and shown by bindings are found again whatever a pass reports and wherever,
    // and while a copy of the point table is held elsewhere, which keeps what it held.
    void dataPointBindingsFollowEveryReport()
    {
        // The widgets show a and c, and b lies between them without a widget, so a report can hold
        // points that no widget shows and leave out points that one does.
        Run run(R"([{"name": "a", "binding": {"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"}},
                    {"name": "b", "binding": {"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"}},
                    {"name": "c", "binding": {"parseMode": "键值匹配", "key": "c", "sourceCardId": "tcp1"}}])");
        RecordingWidget showsA("NumericDisplay");
        RecordingWidget showsC("NumericDisplay");
        run.bind(showsA, "wa", R"({"parseMode": "工程数据点", "key": "a"})");
        run.bind(showsC, "wc", R"({"parseMode": "工程数据点", "key": "c"})");
        run.context.setActive(true);
        // Drops whatever the widgets were handed when the run started, so the lists compared below
        // come from the records alone.
        showsA.values.clear();
        showsC.values.clear();
        const DataSource device = sourceOf("tcp1");
        run.unit(messageOf({{"a", 1}, {"c", 10}}), device);
        // This record has c alone, so the widget of a gets nothing and its list goes from 1
        // straight to 3. Later records name the points in orders other than the one they were
        // declared in.
        run.unit(messageOf({{"c", 11}}), device);
        run.unit(messageOf({{"b", 2}, {"a", 3}}), device);
        // Taken when a is 3 and c is 11. The records after it raise both in the live table, and
        // the copy has to keep 3 and 11, so the points must be found in the table that is current
        // and not in the shared one.
        const QHash<QString, ProjectData::Point> copy = run.context.projectData()->points();
        run.unit(messageOf({{"c", 12}, {"a", 4}, {"b", 5}}), device);
        run.unit(messageOf({{"a", 6}, {"c", 13}}), device);
        QCOMPARE(showsA.values, (QList<QVariant>{1, 3, 4, 6}));
        QCOMPARE(showsC.values, (QList<QVariant>{10, 11, 12, 13}));
        QCOMPARE(copy.value("a").current.value, QVariant(3));
        QCOMPARE(copy.value("c").current.value, QVariant(11));
        QCOMPARE(run.context.projectData()->sample("a").value, QVariant(6));
        QCOMPARE(run.context.projectData()->sample("b").value, QVariant(5));
        QCOMPARE(run.context.projectData()->sample("c").value, QVariant(13));
    }

    // Generated records of every size, built by insertion or decoded from lines (which share their
    // key tables), reach exactly the key bindings whose key the record's own look-up finds, in
    // binding order and with the value it gives. The key pool is large enough that keys share
    // lengths, leading characters and hash bits.
    void keyBindingsTakeWhatTheRecordLooksUp()
    {
        QStringList pool;
        for (int i = 0; i < 40; ++i)
            pool.append(QStringLiteral("k%1").arg(i));
        pool << "temp" << "tmep" << "hum" << "st" << "K1" << "a.b";
        const QStringList unicodeKeys{"温度", "", " k1"};
        Run run(R"([{"name": "p", "binding": {"parseMode": "键值匹配", "key": "temp", "sourceCardId": "tcp1"}}])");
        RecordingWidget widget("NumericDisplay");
        QStringList bound;
        // Every seventh key, from index 0 to 42, is bound twice. A record with such a key has to
        // hand its value over twice, at both positions in binding order.
        for (qsizetype i = 0; i < pool.size(); ++i) {
            bound.append(pool.at(i));
            if (i % 7 == 0)
                bound.append(pool.at(i));
        }
        // The last two keys are in no generated record. "k400" begins like "k4" and must not be
        // mistaken for it.
        bound << "温度" << " k1" << "missing" << "k400";
        // All bindings go to the same widget id, so one list of values shows the order across all
        // keys.
        for (const QString &key : std::as_const(bound)) {
            const QJsonObject binding{{"parseMode", "键值匹配"}, {"key", key}, {"sourceCardId", "tcp1"}};
            run.bind(widget, "w", QJsonDocument(binding).toJson());
        }
        run.context.setActive(true);

        // A fixed seed gives the same records on every run, so a failure named by its round can be
        // repeated.
        QRandomGenerator random(35);
        const DataSource source = sourceOf("tcp1");
        for (int round = 0; round < 400; ++round) {
            QStringList keys = pool;
            if (round % 3 == 0)
                keys += unicodeKeys;
            std::shuffle(keys.begin(), keys.end(), random);
            // Leaves 0 to 14 keys, since the upper bound is excluded. Records without any key are
            // part of the test.
            keys = keys.mid(0, random.bounded(0, 15));
            Message message;
            // Even rounds send the keys through a text line, such as "k3=17,temp=902", if the
            // record has none of the three special keys. toLatin1() could not carry the Chinese
            // one.
            if (round % 2 == 0 && !keys.contains("") && !keys.contains("温度") && !keys.contains(" k1")) {
                QByteArray line;
                for (const QString &key : std::as_const(keys))
                    line += (line.isEmpty() ? "" : ",") + key.toLatin1() + '=' + QByteArray::number(random.bounded(1000));
                LineParser parser(LineFrameConfig{});
                // With no keys the line is a bare line end. If that gives no record, the message
                // stays empty and the round goes on with an empty one.
                const QList<DecodedRecord> records = parser.decodeRecords(line + '\n');
                if (records.size() == 1)
                    message = records.constFirst().message;
            } else {
                for (const QString &key : std::as_const(keys)) {
                    const int kind = random.bounded(3);
                    // An integer, a double in steps of an eighth, which binary stores exactly, or
                    // a short text. The types vary so that the type comparison below has something
                    // to catch.
                    message.insert(key, kind == 0   ? QVariant(random.bounded(1000))
                                        : kind == 1 ? QVariant(random.bounded(1000) / 8.0)
                                                    : QVariant(QStringLiteral("t%1").arg(random.bounded(9))));
                }
                // Now and then a key given again, which replaces its value in place.
                if (!keys.isEmpty() && random.bounded(4) == 0)
                    message.insert(keys.constFirst(), QVariant(-1));
            }
            const QString shape = QStringLiteral("round %1, %2 keys").arg(round).arg(message.size());
            // Built by walking the bindings and not the record, so doubled bindings count twice
            // and the order is theirs. The index of the record gives the position of the pair that
            // holds the value, which makes its own look-up the measure.
            QList<QVariant> expected;
            for (const QString &key : std::as_const(bound)) {
                const auto found = message.index.constFind(key);
                if (found != message.index.constEnd())
                    expected.append(message.pairs.at(*found).second);
            }
            // Emptied before each record, so the sizes and positions compared belong to this
            // round. The size is checked before the loop, and its failure returns, so at(i) stays
            // in range.
            widget.values.clear();
            run.unit(message, source);
            QVERIFY2(widget.values.size() == expected.size(), qPrintable(shape));
            for (qsizetype i = 0; i < expected.size(); ++i) {
                QVERIFY2(widget.values.at(i).typeId() == expected.at(i).typeId(), qPrintable(shape));
                QVERIFY2(widget.values.at(i) == expected.at(i), qPrintable(shape));
            }
            // The point has no conversion and takes the value as it is. Without "temp" in the
            // record there is nothing new to compare.
            if (message.contains("temp"))
                QVERIFY2(run.context.projectData()->sample("p").value == message.value("temp"), qPrintable(shape));
        }
    }

    // Whatever the record dispatch keeps from one record to the next (each binding's widget and
    // routed sample, conversions shared between bindings), every widget is handed what a plain
    // push of its own binding would hand it: the same values, states, problems and
    // source-following state, record by record. Widgets share keys through other conversions and
    // routes, one is added, one replaced and one deleted between records, one deletes another while
    // a record is delivered, streams compete, and the run restarts.
    void widgetsReceiveWhatTheirBindingAloneWouldGive()
    {
        struct Spec {
            QString type;
            QJsonObject properties;
            QByteArray binding;
        };
        const QJsonObject ranges{{"colorRanges", QJsonArray{QJsonObject{{"max", 10}}}}};
        // The index becomes the id, w0 to w11. Several entries read key a with equal, different or
        // no conversions, one wants an endpoint and one another link. The rest cover a conversion
        // that fails, an industrial gauge, a path binding and a type that takes empty readings.
        const QList<Spec> specs{
            {"NumericDisplay", {}, R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"})"},
            {"NumericDisplay", {}, R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1", "expression": "value * 2"})"},
            {"Label", {}, R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1", "expression": "value * 2"})"},
            {"NumericDisplay", {}, R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1", "expression": "value * 3"})"},
            {"Label", {}, R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1", "sourceEndpoint": "ep"})"},
            {"StatusWordPanel", {}, R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"})"},
            {"NumericDisplay", {}, R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp2"})"},
            {"GaugeMeter", ranges, R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1", "expression": "value / 0"})"},
            {"GaugeMeter", {}, R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"})"},
            {"DifferentialPressureGauge", {}, R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"})"},
            {"NumericDisplay", {}, R"({"parseMode": "JSON路径", "jsonPath": "c", "sourceCardId": "tcp1"})"},
            {"Label", {}, R"({"parseMode": "键值匹配", "key": "c", "sourceCardId": "tcp1", "expression": "value * 2"})"},
        };
        // The gauge row is there to cover an industrial widget. Should the type change its
        // category, the test says so and does not quietly lose that case.
        QVERIFY(isIndustrialCategory(RecordingWidget::metaFor("DifferentialPressureGauge").category));
        // The reference has to know which types accept an empty reading. For the others in the
        // list a null or invalid value is skipped before push.
        const QStringList takesEmpty{"StatusWordPanel"};

        // One side takes records through its hub; the other is handed each binding's reading by
        // push with a copy of the binding, which the dispatch keeps nothing for.
        struct Side {
            RuntimeContext context;
            QWidget canvas;
            // A std::map does not move its entries when others are added, and the widgets keep the
            // address of their list for as long as they live.
            std::map<QString, QStringList> logs;
            // Turns null when a widget is deleted, which lets the comparison check that both sides
            // lost the same widgets.
            std::map<QString, QPointer<LoggingWidget>> widgets;
            QList<BindingEntry> pushed;
            Side()
            {
                Project project;
                for (const QString card : {"tcp1", "tcp2"})
                    project.widgets.append(QJsonObject{{"id", card}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}});
                context.configureData(project);
            }
            // The canvas owns the widget. Called again for an id, it moves the registration and
            // leaves the older widget alive on the canvas, writing to the same log. A delivery
            // that still went to the old one would therefore show as a surplus or changed line.
            LoggingWidget *make(const QString &id, const Spec &spec)
            {
                auto *widget = new LoggingWidget(spec.type, spec.properties, &logs[id]);
                widget->setParent(&canvas);
                widgets[id] = widget;
                context.registerWidget(id, widget);
                return widget;
            }
        };
        Side dispatched;
        Side reference;
        // Both sides get a widget of their own, but only the dispatching side gets the binding.
        // The reference keeps a copy in its list and hands it to push itself.
        const auto add = [&](const QString &id, const Spec &spec) {
            dispatched.make(id, spec);
            reference.make(id, spec);
            const auto entry = BindingEntry::fromWidget(QJsonObject{
                {"id", id}, {"type", spec.type}, {"properties", spec.properties},
                {"binding", QJsonDocument::fromJson(spec.binding).object()}});
            QVERIFY(entry);
            const qsizetype before = dispatched.context.bindings().size();
            dispatched.context.addBinding(*entry);
            QVERIFY2(dispatched.context.bindings().size() == before + 1, qPrintable(id));
            // The binding as the dispatching side resolved and kept it, and the state adding it gives.
            reference.pushed.append(dispatched.context.bindings().constLast());
            // The reference does not call addBinding, so the waiting state that call gives a
            // widget is set by hand. Otherwise the logs would differ from the first line on.
            reference.widgets[id]->setBindingStatus(Status::Waiting);
        };
        for (qsizetype i = 0; i < specs.size(); ++i)
            add(QStringLiteral("w%1").arg(i), specs.at(i));
        QCOMPARE(dispatched.context.bindings().size(), specs.size());
        for (Side *side : {&dispatched, &reference}) {
            // w0 and w2 both read key a, and w0 comes first. When a is 7, w0 deletes w2 while the
            // same record is still being delivered, and the delivery to w2 has to be dropped.
            side->widgets["w0"]->victim = side->widgets["w2"].data();
            side->widgets["w0"]->deleteOn = 7;
            side->context.setActive(true);
        }

        // The first two share a link but not a stream, so they compete. The third is the other
        // link, and the fourth carries the endpoint that w4 asks for.
        const QList<DataSource> sources{sourceOf("tcp1"), sourceOf("tcp1"), sourceOf("tcp2"), sourceOf("tcp1", "ep")};
        // Holds neighbours that are easily confused: the integer 0 with both zeros of type double,
        // numbers with the text "8", and an empty text with a null.
        const QList<QVariant> readings{0,   1,    7,    2.5, -0.0, 0.0, QStringLiteral("8"), QStringLiteral("x"),
                                       kNull, QVariant(QString()), QVariant(qlonglong(3))};
        const QStringList keys{"a", "b", "c", "z"};
        QRandomGenerator random(71);
        for (int round = 0; round < 300; ++round) {
            // Joins after 60 rounds, when records of the same keys have been delivered many times,
            // and shares its conversion text with w1 and w2.
            if (round == 60)
                add("late", Spec{"NumericDisplay", {}, R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1", "expression": "value * 2"})"});
            for (Side *side : {&dispatched, &reference}) {
                // Replaced under its id in the middle of the run, on both sides, so the binding of
                // w1 has to find the new widget for the next record.
                if (round == 90)
                    side->make("w1", specs.at(1));
                if (round == 120)
                    delete side->widgets["w3"].data();
                // A restart makes both sides forget which stream each binding follows, so a source
                // that was refused before may be the first one now.
                if (round == 250) {
                    side->context.setActive(false);
                    side->context.setActive(true);
                }
            }
            QStringList shuffled = keys;
            std::shuffle(shuffled.begin(), shuffled.end(), random);
            Message message;
            for (const QString &key : shuffled.mid(0, random.bounded(1, 5)))
                message.insert(key, readings.at(random.bounded(int(readings.size()))));
            const int pick = random.bounded(10);
            // Picks 0 to 5 give the first source, and 6 to 9 give sources 0 to 3. The first stream
            // thus delivers in 7 of 10 rounds and each of the others in 1 of 10.
            const DataSource &source = sources.at(pick < 6 ? 0 : pick - 6);

            Q_EMIT dispatched.context.hub()->unitReceived({}, message, source);
            // The plain rule that the dispatch has to match: ask whether the record is accepted,
            // extract the reading, skip an empty one unless its key is present and the type takes
            // it, then push. Bindings are taken in the order they were added.
            for (const BindingEntry &entry : std::as_const(reference.pushed)) {
                if (!reference.context.acceptsMessage(entry, message, source))
                    continue;
                const QVariant value = entry.extractFromParsed(message);
                const bool present = entry.parseMode == ParseMode::KeyValue && message.contains(entry.key);
                if ((!value.isValid() || value.isNull()) && !(present && takesEmpty.contains(entry.widgetType)))
                    continue;
                reference.context.push(entry, value, source);
            }

            const QString shape = QStringLiteral("round %1").arg(round);
            // Whole logs are compared after each record, so an extra delivery, a lost one or a
            // changed order is caught in the round where it happens.
            for (const auto &[id, log] : reference.logs)
                QVERIFY2(dispatched.logs[id] == log, qPrintable(shape + ", widget " + id));
            for (const auto &[id, widget] : reference.widgets) {
                const QPointer<LoggingWidget> &other = dispatched.widgets[id];
                QVERIFY2(widget.isNull() == other.isNull(), qPrintable(shape + ", widget " + id));
                if (widget)
                    QVERIFY2(widget->problem() == other->problem(), qPrintable(shape + ", widget " + id));
            }
            // References to the live tables, read while nothing is being delivered. Equal sizes
            // plus a match for each expected key mean that the dispatching side holds no further
            // entries.
            const QHash<QString, RoutedSample> &expected = reference.context.routedSamples();
            const QHash<QString, RoutedSample> &held = dispatched.context.routedSamples();
            QVERIFY2(held.size() == expected.size(), qPrintable(shape));
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const DataPointSample want = it.value().sample();
                const DataPointSample got = held.value(it.key()).sample();
                const QString where = shape + ", routed " + it.key();
                QVERIFY2(got.value.typeId() == want.value.typeId() && got.value == want.value, qPrintable(where));
                QVERIFY2(got.quality == want.quality && got.problem == want.problem, qPrintable(where));
                QVERIFY2(got.source.streamId == want.source.streamId, qPrintable(where));
            }
        }
        // Every kind of delivery was reached.
        QVERIFY(dispatched.widgets["w2"].isNull());
        // Either widget proves that a 7 arrived. Normally w0 logs it, since its own reaction to
        // that value deletes w2.
        QVERIFY(dispatched.logs["w2"].contains("value int 7") || dispatched.logs["w0"].contains("value int 7"));
        QVERIFY(dispatched.logs["late"].size() > 10);
        // The conversion of w7 divides by zero every time, and the widget still went live: a
        // failed conversion does not stop the status.
        QVERIFY(dispatched.logs["w7"].contains("status 2"));
    }

    // A source whose texts change while its stream goes on (a new peer endpoint, an identity told
    // later, equal texts in new blocks, another stream, two links taking turns) leaves the widgets,
    // their routed samples and the points as pushing each reading alone would.
    void sourcesChangingWithinAStreamAreFollowedAsPushesWould_data()
    {
        QTest::addColumn<QStringList>("steps");
        // Each step: link|endpoint|identity|stream, where stream is a name for a stream id.
        QTest::newRow("endpoint changes") << QStringList{"tcp1|||s", "tcp1|x||s", "tcp1|y||s", "tcp1|x||s"};
        // The stream stays the same while the identity appears and then disappears again. What the
        // samples hold as their source must follow the texts and not stop at the stream id.
        QTest::newRow("identity told later") << QStringList{"tcp1|||s", "tcp1||dev|s", "tcp1||dev|s", "tcp1|||s"};
        QTest::newRow("equal texts anew") << QStringList{"tcp1|e|d|s", "tcp1|e|d|s", "tcp1|e|d|s"};
        // The second stream of the same link competes with the first, and the steps then
        // alternate, so a decision kept for one stream must not be applied to the other.
        QTest::newRow("new stream") << QStringList{"tcp1|||s", "tcp1|||t", "tcp1|||s", "tcp1|||t"};
        QTest::newRow("links take turns") << QStringList{"tcp1|||s", "tcp2|||t", "tcp1|||s", "tcp2|||t", "tcp1|||u"};
    }
    void sourcesChangingWithinAStreamAreFollowedAsPushesWould()
    {
        QFETCH(QStringList, steps);
        // Leaves the expression out altogether when it is empty, so such a binding has no
        // conversion at all.
        const auto binding = [](const QString &card, const QString &expression = {}) {
            QJsonObject object{{"parseMode", "键值匹配"}, {"key", "a"}, {"sourceCardId", card}};
            if (!expression.isEmpty())
                object.insert("expression", expression);
            return object;
        };
        struct Side {
            RuntimeContext context;
            QWidget canvas;
            std::map<QString, QStringList> logs;
            QList<BindingEntry> pushed;
        };
        Side dispatched;
        Side reference;
        for (Side *side : {&dispatched, &reference}) {
            Project project;
            for (const QString card : {"tcp1", "tcp2"})
                project.widgets.append(QJsonObject{{"id", card}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}});
            project.logic = QJsonObject{{"points", QJsonArray{QJsonObject{{"name", "p1"}, {"binding", binding("tcp1")}},
                                                              QJsonObject{{"name", "p2"}, {"binding", binding("tcp2", "value * 2")}}}}};
            side->context.configureData(project);
            // w1 and w3 follow tcp1, with w3 adding 1, and w2 follows tcp2. Together with the
            // points p1 and p2 each link has a widget and a point.
            for (const QString id : {"w1", "w2", "w3"}) {
                auto *widget = new LoggingWidget("NumericDisplay", {}, &side->logs[id]);
                widget->setParent(&side->canvas);
                side->context.registerWidget(id, widget);
                const auto entry = BindingEntry::fromWidget(QJsonObject{
                    {"id", id}, {"type", "NumericDisplay"},
                    {"binding", binding(id == QLatin1String("w2") ? "tcp2" : "tcp1", id == QLatin1String("w3") ? "value + 1" : QString())}});
                QVERIFY(entry);
                side->context.addBinding(*entry);
            }
            side->context.setActive(true);
        }
        // Both sides add the bindings here, so their widgets start in the same state. The list is
        // copied from the dispatching side with the point bindings included, so push feeds the
        // points as well.
        reference.pushed = dispatched.context.bindings();

        std::map<QString, quint64> streams;
        // One object per link, changed in place as a link changes its own source.
        std::map<QString, DataSource> sources;
        for (qsizetype at = 0; at < steps.size(); ++at) {
            const QStringList parts = steps.at(at).split(QLatin1Char('|'));
            // A name gets its id when it first appears and keeps it. "s" in the first and third
            // step is therefore the same stream.
            if (!streams.count(parts.at(3)))
                streams[parts.at(3)] = nextDataStream();
            // The same object is passed for a link in every step, changed in place. A dispatch
            // that recognised a source by its address would miss the change.
            DataSource &source = sources[parts.at(0)];
            // Texts made anew: equal characters in blocks of their own.
            source.linkId = QString(parts.at(0).constData(), parts.at(0).size());
            source.endpoint = parts.at(1).isEmpty() ? QString() : QString(parts.at(1).constData(), parts.at(1).size());
            source.deviceIdentity = parts.at(2).isEmpty() ? QString() : QString(parts.at(2).constData(), parts.at(2).size());
            source.streamId = streams[parts.at(3)];
            // The first record of a step meets the changed source and the next two meet it
            // unchanged, so both taking over a change and reusing what was kept are tried.
            for (int record = 0; record < 3; ++record) {
                Message message;
                // The values do not repeat: step 2, record 1 gives 21. A record that got lost or
                // was delivered late would show in the log.
                message.insert("a", at * 10 + record);
                Q_EMIT dispatched.context.hub()->unitReceived({}, message, source);
                for (const BindingEntry &entry : std::as_const(reference.pushed)) {
                    if (reference.context.acceptsMessage(entry, message, source))
                        reference.context.push(entry, entry.extractFromParsed(message), source);
                }
                // Push leaves the points to be evaluated afterwards. The hub path does this by
                // itself, so the reference has to ask for it before the two are compared.
                reference.context.projectData()->evaluate();

                const QString shape = QStringLiteral("step %1, record %2").arg(at).arg(record);
                for (const auto &[id, log] : reference.logs)
                    QVERIFY2(dispatched.logs[id] == log, qPrintable(shape + ", widget " + id));
                const auto sameSample = [&](const DataPointSample &got, const DataPointSample &want, const QString &where) {
                    QVERIFY2(got.value == want.value && got.quality == want.quality && got.problem == want.problem,
                             qPrintable(where));
                    // The texts of the source are compared along with the stream. A sample that
                    // kept the previous endpoint or identity would still agree in value, quality
                    // and stream.
                    QVERIFY2(got.source.linkId == want.source.linkId && got.source.endpoint == want.source.endpoint
                                 && got.source.deviceIdentity == want.source.deviceIdentity
                                 && got.source.streamId == want.source.streamId,
                             qPrintable(where));
                };
                const QHash<QString, RoutedSample> &expected = reference.context.routedSamples();
                const QHash<QString, RoutedSample> &held = dispatched.context.routedSamples();
                QVERIFY2(held.size() == expected.size(), qPrintable(shape));
                for (auto it = expected.cbegin(); it != expected.cend(); ++it)
                    sameSample(held.value(it.key()).sample(), it.value().sample(), shape + ", routed " + it.key());
                for (const QString point : {"p1", "p2"})
                    sameSample(dispatched.context.projectData()->sample(point),
                               reference.context.projectData()->sample(point), shape + ", point " + point);
            }
        }
    }

    // Records given as "a=1,b=2;b=3" reach the key bindings and the point's widget with the
    // readings their own keys hold, whether their keys repeat, change, reorder or are renamed,
    // and whether the records share their key texts (as decoded lines do) or bring their own.
    void recordsOfChangingKeysReachTheirBindings_data()
    {
        QTest::addColumn<QString>("records");
        QTest::addColumn<bool>("sharedKeys");
        // Semicolons part the records, commas the pairs. The similar keys are chosen to meet short
        // cuts in key comparison: "abcdefgh" and "abcdefgx" have equal length and differ in the
        // last character, and "ab" is followed by "a" and "b".
        const QList<std::pair<const char *, QString>> rows{
            {"repeated", "a=1,b=2;a=3,b=4;a=5,b=6"},
            {"reordered", "a=1,b=2;b=3,a=4;a=5,b=6"},
            {"changed", "a=1;b=2;a=3,c=9;c=4"},
            {"renamed alike", "ab=1;ba=2;ab=3,b=5;ba=4,b=6"},
            {"grown and shrunk", "a=1,b=2;ab=3;a=4;a=5,b=6,ab=7;b=8"},
            {"one key of two", "a=1,b=2;a=3;b=4;a=5,b=6"},
            {"many keys", "a=1,b=2,c=3,d=4,e=5,f=6,g=7,h=8;a=9,b=10;h=11,a=12,b=13,c=14,d=15,e=16,f=17,g=18,i=19"},
            {"same bytes other key", "ab=1;a=2,b=3;ab=4"},
            {"long keys alike", "abcdefghi=1;abcdefghj=2;abcdefghi=3,abcdefghj=4;abcdefghj=5,abcdefghi=6"},
            {"short keys alike", "abcdefgh=1;abcdefgx=2;abcdefgh=3,abcdefgx=4;abcdefgx=5,abcdefgh=6"},
            {"odd keys alike", "abc=1;abd=2;abcdefg=3;abcdefx=4;abd=5,abcdefx=6;abc=7,abcdefg=8"},
        };
        for (const auto &[name, records] : rows) {
            // Each sequence runs twice, since keys that share one text block can be recognised by
            // address, while keys with blocks of their own have to be compared by content. Both
            // ways must give the same result.
            QTest::addRow("%s, shared keys", name) << records << true;
            QTest::addRow("%s, own keys", name) << records << false;
        }
    }

    void recordsOfChangingKeysReachTheirBindings()
    {
        QFETCH(QString, records);
        QFETCH(bool, sharedKeys);
        Run run(R"([{"name": "p", "binding": {"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"}}])");
        // Keys of one length that differ in their last character, within and beyond a short key.
        const QStringList boundKeys{"a", "b", "ab", "ba", "h", "abcdefgh", "abcdefgx", "abcdefghi", "abcdefghj",
                                    "abc", "abd", "abcdefg", "abcdefx"};
        std::map<QString, std::unique_ptr<RecordingWidget>> widgets;
        for (const QString &key : boundKeys) {
            widgets[key] = std::make_unique<RecordingWidget>("NumericDisplay");
            run.bind(*widgets[key], "w_" + key,
                     QJsonDocument(QJsonObject{{"parseMode", "键值匹配"}, {"key", key}, {"sourceCardId", "tcp1"}})
                         .toJson());
        }
        RecordingWidget point("NumericDisplay");
        run.bind(point, "point", R"({"parseMode": "工程数据点", "key": "p"})");
        run.context.setActive(true);
        // Removes anything the widgets got at activation, so the lists hold readings from the
        // records alone.
        for (const auto &[key, widget] : widgets)
            widget->values.clear();
        point.values.clear();

        const DataSource device = sourceOf("tcp1");
        std::map<QString, QList<QVariant>> expected;
        QList<QVariant> expectedPoint;
        // Hands out one text per key for the whole run. Copies of a QString share their
        // characters, so all records then point to the same block.
        std::map<QString, QString> pool;
        for (const QString &record : records.split(';')) {
            Message message;
            for (const QString &pair : record.split(',')) {
                const QStringList parts = pair.split('=');
                // Either one text per key for the whole run, or a fresh copy in every record.
                const QString key = sharedKeys ? pool.try_emplace(parts.at(0), parts.at(0)).first->second
                                               : QString(parts.at(0).constData(), parts.at(0).size());
                message.insert(key, parts.at(1).toInt());
                // Collected for every key of the record, also for those without a widget, such as
                // c in the "changed" row. These are not read later.
                expected[parts.at(0)].append(parts.at(1).toInt());
                if (parts.at(0) == "a")
                    expectedPoint.append(parts.at(1).toInt());
            }
            run.unit(message, device);
        }
        // A bound key that never occurs gets an empty list from the look-up, so its widget is
        // required to have received nothing.
        for (const auto &[key, widget] : widgets)
            QCOMPARE(widget->values, expected[key]);
        QCOMPARE(point.values, expectedPoint);
        // In the "renamed alike" row no record has key a, so the point stays Waiting. In "same
        // bytes other key" a comes once, with 2, and the point is live.
        QCOMPARE(point.bindingStatus(), expectedPoint.isEmpty() ? Status::Waiting : Status::Live);
    }

    // A point's readings, steady or not, converted well or not, reach it as a push of its binding
    // alone gives them: value, type, quality, problem and the published value after every record.
    void pointsTakeStreamedReadingsAsAPushWould_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariantList>("readings");
        QTest::newRow("steady number") << "value / 10" << QVariantList{253, 253, 253, 40.5, 40.5, 253};
        // A failing reading, a repeat of it and a return to a number: a repeated failure has to
        // report the same problem again, and a good reading has to clear it.
        QTest::newRow("steady failure") << "value / 10" << QVariantList{"x", "x", 3, "x", "x", 3, 3};
        QTest::newRow("zero and minus zero") << "value * 2" << QVariantList{0.0, -0.0, -0.0, 0.0, 0.0};
        // The same number in changing types. 2 and 2.0 give results that compare equal but differ
        // in type, so a steady reading has to be recognised by its type as well as its value.
        QTest::newRow("one number, other types")
            << "value + 1" << QVariantList{2, 2.0, 2, qlonglong(2), qlonglong(2), 2u, true, true};
        // Mixes an invalid variant, a null and an empty text between good readings. A 5 after a
        // gap is not a repeat, since the state of the point has changed in the meantime.
        QTest::newRow("empty between") << "value / 10"
                                       << QVariantList{5, QVariant(), 5, 5, kNull, kNull, QVariant(QString()), 5};
        QTest::newRow("texts") << "value * 1" << QVariantList{"7", "7", "8", "8", "7.5", QString()};
        QTest::newRow("no conversion") << "" << QVariantList{1, 1, "a", "a", 2.5};
        QTest::newRow("no conversion, empty between")
            << "" << QVariantList{1, QVariant(), 1, kNull, "a", QVariant(QString()), "a", -0.0, 0.0};
        QTest::newRow("blank conversion") << "  " << QVariantList{1, 1, "a", kNull, 2.5, 2.5, qlonglong(2)};
    }

    void pointsTakeStreamedReadingsAsAPushWould()
    {
        QFETCH(QString, expression);
        QFETCH(QVariantList, readings);
        QJsonObject binding{{"parseMode", "键值匹配"}, {"key", "a"}, {"sourceCardId", "tcp1"}};
        if (!expression.isEmpty())
            binding.insert("expression", expression);
        const QByteArray points =
            QJsonDocument(QJsonArray{QJsonObject{{"name", "p"}, {"binding", binding}}}).toJson();
        // Two runs with the same point and no widgets. One gets records through the hub, the other
        // gets each reading by push.
        Run dispatched(points);
        Run reference(points);
        QCOMPARE(dispatched.context.bindings().size(), 1);
        // A copy, which the dispatch keeps nothing for.
        const BindingEntry entry = dispatched.context.bindings().constFirst();
        dispatched.context.setActive(true);
        reference.context.setActive(true);
        const DataSource device = sourceOf("tcp1");
        for (qsizetype i = 0; i < readings.size(); ++i) {
            const QVariant &reading = readings.at(i);
            // The key b is read by no binding, so the record is larger than what the point needs.
            dispatched.unit(messageOf({{"a", reading}, {"b", 1}}), device);
            // Every reading is pushed without asking acceptsMessage, since link and key match
            // throughout. Empty ones go along as well, because a point has to turn invalid on
            // them.
            reference.context.push(entry, reading, device);
            reference.context.projectData()->evaluate();
            const QString at = QStringLiteral("reading %1 (%2)").arg(i).arg(reading.toString());
            const DataPointSample want = reference.context.projectData()->sample("p");
            const DataPointSample got = dispatched.context.projectData()->sample("p");
            QVERIFY2(got.value.typeId() == want.value.typeId(), qPrintable(at));
            QVERIFY2(got.value == want.value, qPrintable(at));
            if (want.value.typeId() == QMetaType::Double)
                QVERIFY2(std::signbit(got.value.toDouble()) == std::signbit(want.value.toDouble()), qPrintable(at));
            QVERIFY2(got.quality == want.quality, qPrintable(at));
            QVERIFY2(got.problem == want.problem, qPrintable(at));
            // The published values are held apart from the samples, so a sample that is right
            // would not prove them right.
            const QVariant published = reference.context.projectData()->values().value("p");
            QVERIFY2(dispatched.context.projectData()->values().value("p").typeId() == published.typeId(),
                     qPrintable(at));
            QVERIFY2(dispatched.context.projectData()->values().value("p") == published, qPrintable(at));
        }
    }

    // Widgets of a point that come and go between records take every record while they are there,
    // and a widget going invalid and live again shows its problem and clears it.
    // A widget gone in the middle of its reading is handed nothing more of it, and the widget
    // bound after it still takes the record and the next one.
    void aWidgetDeletingItselfIsHandedNothingMore_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("at");
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QVariant>("reading");
        QTest::addColumn<QStringList>("expected");
        const int status = int(SelfDeletingWidget::At::Status);
        const int value = int(SelfDeletingWidget::At::Value);
        const QByteArray plain = R"({"parseMode": "键值匹配", "key": "t", "sourceCardId": "tcp1"})";
        const QByteArray failing =
            R"({"parseMode": "键值匹配", "key": "t", "sourceCardId": "tcp1", "expression": "value / 0"})";
        const QByteArray point = R"({"parseMode": "工程数据点", "key": "t"})";
        // The first widget logs "status 2" and is gone, so it gets no 5. The second logs "status
        // 2" and "value int 5". The next record finds it live already and adds just "value int 6".
        QTest::newRow("at its status") << "NumericDisplay" << status << plain << QVariant(5)
                                       << QStringList{"status 2", "status 2", "value int 5", "value int 6"};
        // Here the first widget lives through its status and is deleted after its value, so its
        // "value int 5" comes before the lines of the second widget.
        QTest::newRow("at its value") << "NumericDisplay" << value << plain << QVariant(5)
                                      << QStringList{"status 2", "value int 5", "status 2", "value int 5",
                                                     "value int 6"};
        // This type takes empty readings. The second widget is handed an invalid variant for the
        // null, which is the line of "value" and two spaces, and then a normal 6.
        QTest::newRow("at the status of an empty reading")
            << "RotaryEncoder" << status << plain << kNull
            << QStringList{"status 2", "status 2", "value  ", "value int 6"};
        // The conversion fails for both records, so the second widget is handed an invalid value
        // each time and stays live throughout.
        QTest::newRow("at the status of a failed conversion")
            << "NumericDisplay" << status << failing << QVariant(5)
            << QStringList{"status 2", "status 2", "value  ", "value  "};
        // The same rule on the other path: the widgets are bound to the point t, so they are
        // served by the report of the point and not by the record itself.
        QTest::newRow("showing a point at its status") << "NumericDisplay" << status << point << QVariant(5)
                                                       << QStringList{"status 2", "status 2", "value int 5",
                                                                      "value int 6"};
    }

    // Two widgets with the same binding share one log, which shows the order of deliveries across
    // both. The first one deletes itself during the first record.
    void aWidgetDeletingItselfIsHandedNothingMore()
    {
        QFETCH(QString, type);
        QFETCH(int, at);
        QFETCH(QByteArray, binding);
        QFETCH(QVariant, reading);
        QFETCH(QStringList, expected);
        Run run(R"([{"name": "t", "binding": {"parseMode": "键值匹配", "key": "t", "sourceCardId": "tcp1"}}])");
        QStringList log;
        const QPointer<SelfDeletingWidget> first = new SelfDeletingWidget(type, SelfDeletingWidget::At(at), &log);
        // Deletes the first widget if a check returned early or the widget did not delete itself.
        // After a deletion of its own the guarded pointer is null, and deleting null does nothing.
        const auto cleanup = qScopeGuard([&] { delete first.data(); });
        LoggingWidget second(type, {}, &log);
        run.bind(*first, "first", binding);
        run.bind(second, "second", binding);
        run.context.setActive(true);
        // Removes the waiting lines from binding and activation, so the expected lists begin with
        // the first record.
        log.clear();
        const DataSource device = sourceOf("tcp1");
        run.unit(messageOf({{"t", reading}}), device);
        QVERIFY(first.isNull());
        run.unit(messageOf({{"t", 6}}), device);
        QCOMPARE(log, expected);
    }

    // The point p takes key a, and q is calculated from it as twice its value, so one record
    // updates both.
    void pointWidgetsAddedAndRemovedBetweenRecords()
    {
        Run run(R"([{"name": "p", "binding": {"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"}},
                    {"name": "q", "expression": "T['p'] * 2"}])");
        auto first = std::make_unique<RecordingWidget>("NumericDisplay");
        run.bind(*first, "first", R"({"parseMode": "工程数据点", "key": "p"})");
        run.context.setActive(true);
        const DataSource device = sourceOf("tcp1");
        run.unit(messageOf({{"a", 1}}), device);
        // These two are bound after a was 1 and are not handed that value. The second widget
        // starts at 2, and the doubled one at 4.
        RecordingWidget second("NumericDisplay");
        RecordingWidget doubled("NumericDisplay");
        run.bind(second, "second", R"({"parseMode": "工程数据点", "key": "p"})");
        run.bind(doubled, "doubled", R"({"parseMode": "工程数据点", "key": "q"})");
        run.unit(messageOf({{"a", 2}}), device);
        // Deleted while its binding remains, so the next report of p meets a binding without a
        // widget and must go on to the others.
        first.reset();
        run.unit(messageOf({{"a", 3}}), device);
        run.unit(messageOf({{"a", kNull}}), device);
        QCOMPARE(second.bindingStatus(), Status::Expired);
        QCOMPARE(second.problem(), QString("数据无效"));
        run.unit(messageOf({{"a", 4}}), device);
        QCOMPARE(second.bindingStatus(), Status::Live);
        QVERIFY(second.problem().isEmpty());
        QCOMPARE(second.values, (QList<QVariant>{2, 3, 4}));
        // Compared as doubles, so the check does not depend on the number type the calculated
        // point uses. The null record in between adds no value to the list: 2, 3, 4 give 4, 6, 8.
        QList<double> twice;
        for (const QVariant &value : std::as_const(doubled.values))
            twice.append(value.toDouble());
        QCOMPARE(twice, (QList<double>{4, 6, 8}));
        QVERIFY(doubled.problem().isEmpty());
    }

    // A stream's records come in one shape after another, and the dispatch keeps what the first of
    // them reached. Whatever changes between records (key order, keys missing or given twice, key
    // and source texts over raw data rewritten at one address, the source's link, endpoint,
    // identity and CAN flag, bindings added between records and by a widget's reaction within
    // one, a widget deleted by another's reaction, a restart), every widget and point ends each
    // record as a plain push of each binding in binding order leaves it.
    void recordsOfOneShapeReachWhatEachBindingWouldTake()
    {
        struct Spec {
            QString type;
            QByteArray binding;
        };
        const QList<Spec> specs{
            {"NumericDisplay", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"})"},
            {"NumericDisplay", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1", "expression": "value * 2"})"},
            {"Label", R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"})"},
            {"StatusWordPanel", R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"})"},
            {"NumericDisplay", R"({"parseMode": "键值匹配", "key": "c", "sourceCardId": "tcp2"})"},
            {"NumericDisplay", R"({"parseMode": "键值匹配", "key": "c", "sourceCardId": "tcp1", "sourceEndpoint": "ep"})"},
            {"NumericDisplay", R"({"parseMode": "键值匹配", "key": "c", "sourceCardId": "tcp1", "sourceEndpoint": "dev"})"},
            {"NumericDisplay", R"({"parseMode": "JSON路径", "jsonPath": "a", "sourceCardId": "tcp1"})"},
            {"Label", R"({"parseMode": "键值匹配", "key": "d", "sourceCardId": "tcp2", "expression": "value + 1"})"},
            {"Label", R"({"parseMode": "键值匹配", "key": "d", "sourceCardId": "tcp1"})"},
        };
        const QByteArray points = R"([
            {"name": "p", "binding": {"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"}},
            {"name": "q", "binding": {"parseMode": "键值匹配", "key": "c", "sourceCardId": "tcp2", "expression": "value / 2"}}])";
        const QStringList takesEmpty{"StatusWordPanel"};

        // Texts over raw data that records and sources share, rewritten in place between records;
        // they outlive both sides, whose kept copies may still point into them.
        char16_t keyBuffer[] = u"a";
        // Four characters and the terminator. The last of the four is the digit of the link, which
        // is switched between 1 and 2 during the run.
        char16_t linkBuffer[] = u"tcp1";

        // One side takes records through its hub; the other is handed each binding's reading by
        // push with a copy of the binding, which the dispatch keeps nothing for.
        struct Side {
            RuntimeContext context;
            QWidget canvas;
            std::map<QString, QStringList> logs;
            std::map<QString, QPointer<ReactingWidget>> widgets;
            QList<BindingEntry> pushed;
            explicit Side(const QByteArray &pointsJson)
            {
                Project project;
                for (const QString card : {"tcp1", "tcp2"})
                    project.widgets.append(QJsonObject{{"id", card}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}});
                project.logic = QJsonObject{{"points", QJsonDocument::fromJson(pointsJson).array()}};
                context.configureData(project);
            }
            ReactingWidget *make(const QString &id, const Spec &spec)
            {
                auto *widget = new ReactingWidget(spec.type, {}, &logs[id]);
                widget->setParent(&canvas);
                widgets[id] = widget;
                context.registerWidget(id, widget);
                return widget;
            }
        };
        Side dispatched(points);
        Side reference(points);
        // The point bindings first, as the build added them.
        reference.pushed = dispatched.context.bindings();
        QCOMPARE(reference.pushed.size(), 2);
        const auto add = [&](const QString &id, const Spec &spec) {
            dispatched.make(id, spec);
            reference.make(id, spec);
            const auto entry = BindingEntry::fromWidget(QJsonObject{
                {"id", id}, {"type", spec.type}, {"binding", QJsonDocument::fromJson(spec.binding).object()}});
            QVERIFY(entry);
            const qsizetype before = dispatched.context.bindings().size();
            dispatched.context.addBinding(*entry);
            QVERIFY2(dispatched.context.bindings().size() == before + 1, qPrintable(id));
            reference.pushed.append(dispatched.context.bindings().constLast());
            reference.widgets[id]->setBindingStatus(Status::Waiting);
        };
        for (qsizetype i = 0; i < specs.size(); ++i)
            add(QStringLiteral("w%1").arg(i), specs.at(i));
        for (Side *side : {&dispatched, &reference}) {
            // w3 takes empty readings on key b and sits behind w0 in binding order. A 7 on key a
            // deletes it while the record is on its way.
            side->widgets["w0"]->victim = side->widgets["w3"].data();
            side->widgets["w0"]->deleteOn = 7;
            side->context.setActive(true);
        }

        QList<DataSource> sources{sourceOf("tcp1"), sourceOf("tcp1"), sourceOf("tcp2"), sourceOf("tcp1", "ep"),
                                  sourceOf("tcp1", "x", "dev"), sourceOf("tcp2")};
        // The CAN flag on the stream of the second link.
        sources[5].isCan = true;
        // The same stream id as the plain source of tcp2, but with the CAN flag, which points do
        // not accept. What was kept for a stream must not be reused when just this flag differs.
        sources[5].streamId = sources.at(2).streamId;
        // fromRawData does not copy, so writing to the buffer changes the link text of this source
        // and of every copy that still shares it, without any assignment to them.
        DataSource rawSource = sourceOf(QString::fromRawData(reinterpret_cast<const QChar *>(linkBuffer), 4));
        const QList<QVariant> readings{0,   1,    7,    2.5, -0.0, QStringLiteral("8"), QStringLiteral("x"),
                                       kNull, QVariant(QString()), QVariant(qlonglong(3))};
        const QStringList keys{"a", "b", "c", "d", "z"};
        QRandomGenerator random(113);
        QStringList shape{"a", "b"};
        const DataSource *source = &sources.at(0);
        bool innerAdded = false;
        for (int round = 0; round < 400; ++round) {
            if (round == 60)
                add("late", specs.at(2));
            if (round == 100) {
                // Within a record: the binding after all others takes that very record.
                for (Side *side : {&dispatched, &reference}) {
                    // Called on every value of w1 from round 100 on, but each side adds its widget
                    // once. The dispatching side runs first for a record, so when the reference
                    // reacts to the same record, the new binding is already the last one in the
                    // list and can be copied.
                    side->widgets["w1"]->react = [&, side](const QVariant &) {
                        if (innerAdded && side == &dispatched)
                            return;
                        if (side == &dispatched) {
                            innerAdded = true;
                            dispatched.make("inner", specs.at(0));
                            const auto entry = BindingEntry::fromWidget(QJsonObject{
                                {"id", "inner"}, {"type", specs.at(0).type},
                                {"binding", QJsonDocument::fromJson(specs.at(0).binding).object()}});
                            if (entry)
                                dispatched.context.addBinding(*entry);
                        } else if (!reference.widgets.count("inner")) {
                            reference.make("inner", specs.at(0));
                            // Appended while the loop over this list is running. The loop reads
                            // the size anew at each step, so the new binding takes the record that
                            // caused it, as on the dispatching side.
                            reference.pushed.append(dispatched.context.bindings().constLast());
                            reference.widgets["inner"]->setBindingStatus(Status::Waiting);
                        }
                    };
                }
            }
            for (Side *side : {&dispatched, &reference}) {
                if (round == 140)
                    delete side->widgets["w9"].data();
                if (round == 300) {
                    side->context.setActive(false);
                    side->context.setActive(true);
                }
            }
            // Mostly the shape and source of the record before, as a stream delivers them.
            const int change = random.bounded(10);
            // One round in ten, and every fiftieth, picks a new set of 1 to 4 keys. Another one in
            // ten reorders the current keys. The remaining rounds repeat the last shape, so what
            // was kept for it is used.
            if (change == 0 || round % 50 == 0) {
                shape = keys;
                std::shuffle(shape.begin(), shape.end(), random);
                shape = shape.mid(0, random.bounded(1, 5));
            } else if (change == 1) {
                std::shuffle(shape.begin(), shape.end(), random);
            }
            // Streams that compete with the first ones (another stream, another endpoint of a
            // link, a link text that a held sample shares and that changes in place) come late,
            // so that most readings before them are shown.
            const int pick = random.bounded(20);
            // Once chosen, the raw source stays for the next round with a chance of 2 in 3, so its
            // text often changes between two records in a row. Rounds that match no branch keep
            // the previous source.
            const bool rawAgain = source == &rawSource && random.bounded(3) != 0;
            if (rawAgain || (pick == 6 && round >= 150)) {
                const bool first = random.bounded(2) == 0;
                // Link text and stream id change together, so the source is tcp1 with the stream
                // of source 0 or tcp2 with that of source 2, while the address of the text stays
                // the same.
                linkBuffer[3] = first ? u'1' : u'2';
                rawSource.streamId = sources.at(first ? 0 : 2).streamId;
                source = &rawSource;
            } else if (pick < 3) {
                source = &sources.at(0);
            } else if (pick < 5) {
                source = &sources.at(2);
            } else if (pick == 5) {
                source = &sources.at(5);
            } else if (pick < 11 && round >= 150) {
                source = &sources.at(random.bounded(3, 5));
            } else if (pick == 11 && round >= 250) {
                source = &sources.at(1);
            }
            Message message;
            for (const QString &key : std::as_const(shape))
                message.insert(key, readings.at(random.bounded(int(readings.size()))));
            // Gives the first key a second time in one round of six. The record keeps the place of
            // the key and takes the newer reading.
            if (random.bounded(6) == 0)
                message.insert(shape.constFirst(), readings.at(random.bounded(int(readings.size()))));
            if (random.bounded(5) == 0) {
                // A key over raw data, the same address holding another key from record to record.
                keyBuffer[0] = char16_t(u'a' + random.bounded(4));
                // The key text points into the buffer, which holds one of a to d for this record
                // and is rewritten later. It is inserted only if the record lacks that key, since
                // it would otherwise merely replace a value.
                const QString rawKey = QString::fromRawData(reinterpret_cast<const QChar *>(keyBuffer), 1);
                if (!message.contains(rawKey))
                    message.insert(rawKey, readings.at(random.bounded(int(readings.size()))));
            }

            Q_EMIT dispatched.context.hub()->unitReceived({}, message, *source);
            for (qsizetype i = 0; i < reference.pushed.size(); ++i) {
                // Copied: a reaction may add a binding to the list.
                const BindingEntry entry = reference.pushed.at(i);
                // Points take nothing from a source flagged as CAN, which acceptsMessage does not
                // decide here, so the reference applies the rule itself. Widgets still take the
                // record.
                if (!entry.pointName.isEmpty() && source->isCan)
                    continue;
                if (!reference.context.acceptsMessage(entry, message, *source))
                    continue;
                const QVariant value = entry.extractFromParsed(message);
                const bool present = entry.parseMode == ParseMode::KeyValue && message.contains(entry.key);
                // Points accept an empty reading whatever its type, because it has to make them
                // invalid. Among the widgets this holds for the listed type alone.
                const bool empties = !entry.pointName.isEmpty() || takesEmpty.contains(entry.widgetType);
                if ((!value.isValid() || value.isNull()) && !(present && empties))
                    continue;
                reference.context.push(entry, value, *source);
            }
            // One evaluation after all pushes, so a record causes a single pass over the points.
            reference.context.projectData()->evaluate();

            const QString where = QStringLiteral("round %1, keys %2").arg(round).arg(shape.join(','));
            for (const auto &[id, log] : reference.logs)
                QVERIFY2(dispatched.logs[id] == log, qPrintable(where + ", widget " + id));
            for (const auto &[id, widget] : reference.widgets) {
                const QPointer<ReactingWidget> &other = dispatched.widgets[id];
                QVERIFY2(widget.isNull() == other.isNull(), qPrintable(where + ", widget " + id));
                if (widget) {
                    QVERIFY2(widget->problem() == other->problem(), qPrintable(where + ", widget " + id));
                    QVERIFY2(widget->bindingStatus() == other->bindingStatus(), qPrintable(where + ", widget " + id));
                }
            }
            const QHash<QString, RoutedSample> &expected = reference.context.routedSamples();
            const QHash<QString, RoutedSample> &held = dispatched.context.routedSamples();
            QVERIFY2(held.size() == expected.size(), qPrintable(where));
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const DataPointSample want = it.value().sample();
                const DataPointSample got = held.value(it.key()).sample();
                const QString routed = where + ", routed " + it.key();
                QVERIFY2(got.value.typeId() == want.value.typeId() && got.value == want.value, qPrintable(routed));
                QVERIFY2(got.quality == want.quality && got.problem == want.problem, qPrintable(routed));
                QVERIFY2(got.source.streamId == want.source.streamId, qPrintable(routed));
            }
            for (const QString point : {"p", "q"}) {
                const DataPointSample want = reference.context.projectData()->sample(point);
                const DataPointSample got = dispatched.context.projectData()->sample(point);
                const QString at = where + ", point " + point;
                QVERIFY2(got.value.typeId() == want.value.typeId() && got.value == want.value, qPrintable(at));
                QVERIFY2(got.quality == want.quality && got.problem == want.problem, qPrintable(at));
                QVERIFY2(got.source.streamId == want.source.streamId && got.source.linkId == want.source.linkId,
                         qPrintable(at));
                const QVariant published = reference.context.projectData()->values().value(point);
                QVERIFY2(dispatched.context.projectData()->values().value(point) == published, qPrintable(at));
            }
        }
        // Every kind of delivery was reached.
        QVERIFY(dispatched.widgets["w3"].isNull());
        QVERIFY(dispatched.widgets["w9"].isNull());
        QVERIFY(innerAdded);
        QVERIFY(dispatched.logs["inner"].size() > 10);
        QVERIFY(dispatched.logs["late"].size() > 10);
        // Value lines are counted apart from status lines. Each of these bindings needs the second
        // link, an endpoint or an identity, so the counts show that the random choice of sources
        // really reached them.
        for (const QString id : {"w4", "w5", "w6", "w8"})
            QVERIFY2(dispatched.logs[id].filter("value").size() > 10, qPrintable(id));
    }

    // Widgets that show points take, at every report, what the report's rule applied by hand
    // gives: the point's problem or a cleared badge, then a plain push of the reported value with a
    // copy of the binding. Points convert or not, fail, go empty and come back, a calculated point
    // follows them, one widget is replaced under its id, and records come as messages or as lines
    // in chunks through a link.
    void pointWidgetsTakeWhatEachReportGivesByHand_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariantList>("readings");
        // 0: each reading handed as a record; otherwise lines "a=..." fed in chunks of that size.
        QTest::addColumn<int>("chunk");
        QTest::newRow("steady stream") << "value / 10" << QVariantList{253, 253, 253, 253, 253, 253} << 0;
        QTest::newRow("changing values") << "value / 10" << QVariantList{253, 254, 255, 40.5, -0.0, 0.0, 7} << 0;
        QTest::newRow("no conversion") << "" << QVariantList{1, 1, 2.5, "a", "a", "b", 3} << 0;
        QTest::newRow("blank conversion") << "  " << QVariantList{1, 1, "a", 2.5, 2.5} << 0;
        QTest::newRow("failing conversion")
            << "value * 2" << QVariantList{3, "x", "x", 4, 4, "y", 5} << 0;
        QTest::newRow("problems appear and clear")
            << "value / 10" << QVariantList{5, kNull, kNull, 5, 5, QVariant(), 6, QVariant(QString()), 6} << 0;
        QTest::newRow("steady lines in segments") << "value / 10" << QVariantList{253, 253, 253, 253, 253} << 1460;
        // "a=3,b=1" with its line end has 8 bytes and arrives as 7 and 1, so the record is
        // complete only with the second piece. A chunk of 1460 is longer than any line here and
        // takes each line whole.
        QTest::newRow("lines in 7 bytes") << "value * 2" << QVariantList{3, 4, "x", 4, 4, "", 5, 5} << 7;
        QTest::newRow("lines byte by byte") << "" << QVariantList{1, 2, 2, "t", "t", 3} << 1;
    }

    void pointWidgetsTakeWhatEachReportGivesByHand()
    {
        QFETCH(QString, expression);
        QFETCH(QVariantList, readings);
        QFETCH(int, chunk);
        QJsonObject binding{{"parseMode", "键值匹配"}, {"key", "a"}, {"sourceCardId", "tcp1"}};
        if (!expression.isEmpty())
            binding.insert("expression", expression);
        const QByteArray points = QJsonDocument(QJsonArray{QJsonObject{{"name", "p"}, {"binding", binding}},
                                                           QJsonObject{{"name", "q"}, {"expression", "T['p'] * 2"}}})
                                      .toJson();
        struct Spec {
            QString id;
            QString type;
            QJsonObject properties;
            QByteArray binding;
        };
        const QJsonObject ranges{{"colorRanges", QJsonArray{QJsonObject{{"max", 10}}}}};
        // Five widgets show p: plain, as a label, on a gauge with ranges, with a conversion of its
        // own, and one to be replaced. One shows the calculated q, and the last names a point that
        // does not exist and must not get a value.
        const QList<Spec> specs{
            {"shown", "NumericDisplay", {}, R"({"parseMode": "工程数据点", "key": "p"})"},
            {"label", "Label", {}, R"({"parseMode": "工程数据点", "key": "p"})"},
            {"gauge", "GaugeMeter", ranges, R"({"parseMode": "工程数据点", "key": "p"})"},
            {"converted", "NumericDisplay", {}, R"({"parseMode": "工程数据点", "key": "p", "expression": "value + 1"})"},
            {"twice", "NumericDisplay", {}, R"({"parseMode": "工程数据点", "key": "q"})"},
            {"replaced", "Label", {}, R"({"parseMode": "工程数据点", "key": "p"})"},
            {"missing", "NumericDisplay", {}, R"({"parseMode": "工程数据点", "key": "nowhere"})"},
        };
        struct Side {
            Run run;
            QWidget canvas;
            std::map<QString, QStringList> logs;
            std::map<QString, QPointer<LoggingWidget>> widgets;
            explicit Side(const QByteArray &pointsJson) : run(pointsJson) {}
            // The log has a name apart from the widget id, so a replacement registered under the
            // same id writes to a list of its own and the older widget can be seen to fall silent.
            LoggingWidget *make(const Spec &spec, const QString &logName)
            {
                auto *widget = new LoggingWidget(spec.type, spec.properties, &logs[logName]);
                widget->setParent(&canvas);
                widgets[logName] = widget;
                run.context.registerWidget(spec.id, widget);
                return widget;
            }
        };
        Side dispatched(points);
        Side reference(points);
        // The widgets' bindings as the dispatching side resolved and kept them, copied.
        QList<BindingEntry> shownBindings;
        for (const Spec &spec : specs) {
            dispatched.make(spec, spec.id);
            reference.make(spec, spec.id)->setBindingStatus(Status::Waiting);
            const auto entry = BindingEntry::fromWidget(QJsonObject{
                {"id", spec.id}, {"type", spec.type}, {"properties", spec.properties},
                {"binding", QJsonDocument::fromJson(spec.binding).object()}});
            QVERIFY(entry);
            dispatched.run.context.addBinding(*entry);
            shownBindings.append(dispatched.run.context.bindings().constLast());
        }
        // The rule of a report, by hand: the point's problem, else a cleared badge, then a push.
        QObject::connect(reference.run.context.projectData(), &ProjectData::valuesChanged, &reference.run.context,
                         [&](const Message &values) {
                             // A report names the points it covers, and bindings of other points
                             // are passed over. The binding copies come from the dispatching side,
                             // so push is given the same resolved entries.
                             for (const BindingEntry &entry : std::as_const(shownBindings)) {
                                 if (!values.contains(entry.key))
                                     continue;
                                 // Looked up in every report, so after the replacement the new
                                 // widget is the one that gets the problem or the cleared badge.
                                 if (HmiWidget *widget = reference.run.context.registeredWidget(entry.widgetId)) {
                                     const DataPointSample sample =
                                         reference.run.context.projectData()->sample(entry.key);
                                     // Relies on the order of the enum, where the qualities after
                                     // Valid mean a problem. Badge text and expired status are set
                                     // before the push, which follows in either case.
                                     if (int(sample.quality) > int(DataQuality::Valid)) {
                                         widget->setBindingProblem(dataQualityText(sample.quality), sample.problem);
                                         widget->setBindingStatus(Status::Expired);
                                     } else {
                                         widget->setBindingProblem(QString(), QString());
                                     }
                                 }
                                 // The source is left empty, since the value comes from a point
                                 // and not from a stream of its own.
                                 reference.run.context.push(entry, values.value(entry.key), DataSource());
                             }
                         });
        dispatched.run.context.setActive(true);
        reference.run.context.setActive(true);

        ScriptLink link;
        dispatched.run.context.hub()->addLink(&link, QStringLiteral("tcp1"));
        link.setConnected(true);
        // Declared after the link and so run before the link is destroyed, also when a check
        // returns early. The hub therefore does not keep a link that no longer exists.
        const auto removeLink = qScopeGuard([&] { dispatched.run.context.hub()->removeLink(&link); });
        // Used for hand-made records on either side. In the chunk rows the dispatching side sees
        // the stream of the link instead, so each side still has one stream and no competitor.
        const DataSource device = sourceOf("tcp1");
        LineParser parser(LineFrameConfig{});
        for (qsizetype i = 0; i < readings.size(); ++i) {
            // Halfway through, the "replaced" widget gets a successor on both sides. No status is
            // set on it by hand, because no binding is added for it.
            if (i == readings.size() / 2) {
                for (Side *side : {&dispatched, &reference})
                    side->make(specs.at(5), QStringLiteral("replacement"));
            }
            const QVariant &reading = readings.at(i);
            if (chunk == 0) {
                dispatched.run.unit(messageOf({{"a", reading}, {"b", 1}}), device);
                reference.run.unit(messageOf({{"a", reading}, {"b", 1}}), device);
            } else {
                // An invalid or empty reading has no text, so the line reads "a=,b=1" and the
                // parser decides what the record holds.
                const QByteArray line = "a=" + reading.toString().toUtf8() + ",b=1\n";
                for (qsizetype at = 0; at < line.size(); at += chunk)
                    link.feed(line.mid(at, chunk));
                // The reference decodes the whole line in one go, while the link gets it in
                // pieces. Equal logs therefore also show that the cutting makes no difference.
                const QList<DecodedRecord> records = parser.decodeRecords(line);
                QCOMPARE(records.size(), 1);
                reference.run.unit(records.constFirst().message, device);
            }
            const QString at = QStringLiteral("reading %1 (%2)").arg(i).arg(reading.toString());
            for (const auto &[name, log] : reference.logs)
                QVERIFY2(dispatched.logs[name] == log, qPrintable(at + ", widget " + name + ": "
                                                                  + dispatched.logs[name].join(';') + " against "
                                                                  + log.join(';')));
            for (const auto &[name, widget] : reference.widgets) {
                const QPointer<LoggingWidget> &other = dispatched.widgets[name];
                QVERIFY2(widget->problem() == other->problem(), qPrintable(at + ", widget " + name));
                QVERIFY2(widget->bindingStatus() == other->bindingStatus(), qPrintable(at + ", widget " + name));
            }
        }
        // The widgets were shown readings, and the replaced one stopped taking them.
        QVERIFY(dispatched.logs["shown"].filter("value").size() >= 2);
        QVERIFY(dispatched.logs["replacement"].filter("value").size() >= 1);
        // The point named by this binding is not in the project, so no report contains it.
        QVERIFY(dispatched.logs["missing"].filter("value").isEmpty());
    }

    // A stream's steady readings reach widgets that are live without a problem as pushing each
    // binding's reading alone gives them: values, states, problems and routed samples, record by
    // record, while the stream comes in chunks, converts and fails, goes empty, meets a competing
    // stream, and widgets are replaced, deleted, badged or expired from outside, also from another
    // widget's reaction within a record and from a record nested inside one.
    void streamedReadingsReachLiveWidgetsAsPushesWould_data()
    {
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariantList>("readings");
        // 0: each reading handed as a record; otherwise lines fed through a link in chunks of that size.
        QTest::addColumn<int>("chunk");
        // What happens once the stream runs: before the middle reading, or from w1's reaction to it.
        QTest::addColumn<QString>("event");
        // Eight readings with repeats on both sides of the middle one, at index 4. Events strike
        // just before a repeat of 254, when a short cut for steady readings is most likely in use.
        const QVariantList steady{253, 253, 254, 254, 254, 255, 256, 256};
        const QVariantList texts{1, "OK", "OK", "x", "OK", 2.5, 2.5, "OK"};
        QTest::newRow("steady records") << "value * 0.1" << steady << 0 << "";
        QTest::newRow("steady lines in segments") << "value * 0.1" << steady << 1460 << "";
        QTest::newRow("lines in 7 bytes") << "value * 2" << texts << 7 << "";
        QTest::newRow("lines byte by byte") << "value * 0.1" << steady << 1 << "";
        QTest::newRow("texts and failing conversions") << "value * 2" << texts << 0 << "";
        QTest::newRow("problems appear and clear")
            << "value / 10" << QVariantList{5, 5, kNull, kNull, 5, QVariant(QString()), 6, 6} << 0 << "";
        // The event names are read again at the end of the test: those starting with "react" arm
        // the reaction of w1, and those ending in "delete" or "replace" choose the final checks.
        QTest::newRow("widget replaced") << "value * 0.1" << steady << 0 << "replace";
        QTest::newRow("widget replaced, byte by byte") << "value * 0.1" << steady << 1 << "replace";
        QTest::newRow("widget deleted") << "value * 0.1" << steady << 0 << "delete";
        QTest::newRow("badge set from outside") << "value * 0.1" << steady << 0 << "badge";
        QTest::newRow("expired from outside, in segments") << "value * 0.1" << steady << 1460 << "expire";
        QTest::newRow("competing stream") << "value * 0.1" << steady << 0 << "competitor";
        QTest::newRow("competing stream, in 7 bytes") << "value * 2" << texts << 7 << "competitor";
        // w1 stands before w6 in binding order, so what its reaction does to w6 happens before w6
        // takes the same record.
        QTest::newRow("a reaction badges a later widget") << "value * 0.1" << steady << 0 << "react badge";
        QTest::newRow("a reaction deletes a later widget") << "value * 0.1" << steady << 1 << "react delete";
        QTest::newRow("a reaction registers a widget") << "value * 0.1" << steady << 0 << "react replace";
        QTest::newRow("a record nested in a reaction") << "value * 0.1" << steady << 0 << "react nested";
        QTest::newRow("nested record of texts") << "value * 2" << texts << 0 << "react nested";
    }

    void streamedReadingsReachLiveWidgetsAsPushesWould()
    {
        QFETCH(QString, expression);
        QFETCH(QVariantList, readings);
        QFETCH(int, chunk);
        QFETCH(QString, event);
        struct Spec {
            QString type;
            QByteArray binding;
        };
        const QByteArray converted = QJsonDocument(QJsonObject{{"parseMode", "键值匹配"}, {"key", "a"},
                                                               {"sourceCardId", "tcp1"}, {"expression", expression}})
                                         .toJson();
        // w0, w5 and w6 show a unconverted, w1 and w3 share the conversion that the point uses as
        // well, w2 reads b, and w4 takes empty readings. w1 carries the reaction and w6 is its
        // target.
        const QList<Spec> specs{
            {"NumericDisplay", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"})"},
            {"NumericDisplay", converted},
            {"NumericDisplay", R"({"parseMode": "键值匹配", "key": "b", "sourceCardId": "tcp1"})"},
            {"NumericDisplay", converted},
            {"StatusWordPanel", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"})"},
            {"Label", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"})"},
            {"NumericDisplay", R"({"parseMode": "键值匹配", "key": "a", "sourceCardId": "tcp1"})"},
        };
        const QByteArray points = QJsonDocument(QJsonArray{QJsonObject{
                                                    {"name", "p"}, {"binding", QJsonDocument::fromJson(converted).object()}}})
                                      .toJson();
        const QStringList takesEmpty{"StatusWordPanel"};

        // One side takes the stream through its hub; the other is handed each binding's reading by
        // push with a copy of the binding.
        struct Side {
            Run run;
            QWidget canvas;
            std::map<QString, QStringList> logs;
            std::map<QString, QPointer<ReactingWidget>> widgets;
            QList<BindingEntry> pushed;
            explicit Side(const QByteArray &pointsJson) : run(pointsJson) {}
            ReactingWidget *make(const QString &id, const Spec &spec, const QString &logName)
            {
                auto *widget = new ReactingWidget(spec.type, {}, &logs[logName]);
                widget->setParent(&canvas);
                widgets[logName] = widget;
                run.context.registerWidget(id, widget);
                return widget;
            }
            // What the dispatch gives a record, by hand: each binding's reading pushed in order.
            void pushAll(const Message &message, const DataSource &source, const QStringList &takesEmpty)
            {
                // Runs by index on a copied entry, because a push may start a reaction that calls
                // pushAll again on the same side before this loop has ended.
                for (qsizetype i = 0; i < pushed.size(); ++i) {
                    const BindingEntry entry = pushed.at(i);
                    if (!run.context.acceptsMessage(entry, message, source))
                        continue;
                    const QVariant value = entry.extractFromParsed(message);
                    const bool present = message.contains(entry.key);
                    const bool empties = !entry.pointName.isEmpty() || takesEmpty.contains(entry.widgetType);
                    if ((!value.isValid() || value.isNull()) && !(present && empties))
                        continue;
                    run.context.push(entry, value, source);
                }
                // For a nested record this runs while the outer one is still being pushed, so the
                // points are evaluated for the inner record first.
                run.context.projectData()->evaluate();
            }
        };
        Side dispatched(points);
        Side reference(points);
        // Holds just the binding of the point at this time. The widget bindings are appended
        // behind it, which keeps the order of the dispatching side.
        reference.pushed = dispatched.run.context.bindings();
        QCOMPARE(reference.pushed.size(), 1);
        for (qsizetype i = 0; i < specs.size(); ++i) {
            const QString id = QStringLiteral("w%1").arg(i);
            dispatched.make(id, specs.at(i), id);
            reference.make(id, specs.at(i), id)->setBindingStatus(Status::Waiting);
            const auto entry = BindingEntry::fromWidget(QJsonObject{
                {"id", id}, {"type", specs.at(i).type}, {"binding", QJsonDocument::fromJson(specs.at(i).binding).object()}});
            QVERIFY(entry);
            dispatched.run.context.addBinding(*entry);
            reference.pushed.append(dispatched.run.context.bindings().constLast());
        }
        QCOMPARE(reference.pushed.size(), specs.size() + 1);
        dispatched.run.context.setActive(true);
        reference.run.context.setActive(true);

        ScriptLink link;
        dispatched.run.context.hub()->addLink(&link, QStringLiteral("tcp1"));
        link.setConnected(true);
        const auto removeLink = qScopeGuard([&] { dispatched.run.context.hub()->removeLink(&link); });
        const DataSource device = sourceOf("tcp1");
        // A second stream of the same link. Its record makes the source of the bindings ambiguous,
        // and the first stream then goes on.
        const DataSource other = sourceOf("tcp1");
        const Message nested = messageOf({{"a", 77}, {"b", "N"}});
        // Each side's reaction of w1 runs once, at the middle reading.
        std::map<Side *, bool> armed;
        const auto reactOnce = [&](Side *side) {
            if (!armed[side])
                return;
            // Disarmed before anything is done. The nested record brings w1 another value and so
            // calls this function again, which would otherwise never end.
            armed[side] = false;
            if (event == "react badge")
                side->widgets["w6"]->setBindingProblem(QStringLiteral("外部问题"), QStringLiteral("反应"));
            else if (event == "react delete")
                delete side->widgets["w6"].data();
            else if (event == "react replace")
                side->make("w6", specs.at(6), "w6 again");
            else if (event == "react nested" && side == &dispatched)
                side->run.unit(nested, device);
            else if (event == "react nested")
                side->pushAll(nested, device, takesEmpty);
        };
        // Set for every row, since the function returns at once while the side is not armed. The
        // side is captured by value because the loop variable ends with each turn.
        for (Side *side : {&dispatched, &reference})
            side->widgets["w1"]->react = [&, side](const QVariant &) { reactOnce(side); };

        LineParser parser(LineFrameConfig{});
        for (qsizetype i = 0; i < readings.size(); ++i) {
            if (i == readings.size() / 2) {
                for (Side *side : {&dispatched, &reference}) {
                    // Armed just before the middle reading, so the next value that w1 logs sets
                    // off the reaction. The events without "react" act here, between two records.
                    armed[side] = event.startsWith("react");
                    if (event == "replace")
                        side->make("w0", specs.at(0), "w0 again");
                    else if (event == "delete")
                        delete side->widgets["w3"].data();
                    else if (event == "badge")
                        side->widgets["w0"]->setBindingProblem(QStringLiteral("外部问题"), QStringLiteral("标记"));
                    else if (event == "expire")
                        side->widgets["w0"]->setBindingStatus(Status::Expired);
                }
                if (event == "competitor") {
                    // Sent before the middle reading of the first stream. The dispatching side
                    // takes it through the hub even in the chunk rows, where the ordinary readings
                    // come through the link.
                    const Message competing = messageOf({{"a", 999}, {"b", "C"}});
                    dispatched.run.unit(competing, other);
                    reference.pushAll(competing, other, takesEmpty);
                }
            }
            const QVariant &reading = readings.at(i);
            if (chunk == 0) {
                dispatched.run.unit(messageOf({{"a", reading}, {"b", "OK"}}), device);
                reference.pushAll(messageOf({{"a", reading}, {"b", "OK"}}), device, takesEmpty);
            } else {
                const QByteArray line = "a=" + reading.toString().toUtf8() + ",b=OK\n";
                for (qsizetype at = 0; at < line.size(); at += chunk)
                    link.feed(line.mid(at, chunk));
                const QList<DecodedRecord> records = parser.decodeRecords(line);
                QCOMPARE(records.size(), 1);
                reference.pushAll(records.constFirst().message, device, takesEmpty);
            }

            const QString at = QStringLiteral("reading %1 (%2)").arg(i).arg(reading.toString());
            for (const auto &[name, log] : reference.logs)
                QVERIFY2(dispatched.logs[name] == log, qPrintable(at + ", widget " + name + ": "
                                                                  + dispatched.logs[name].join(';') + " against "
                                                                  + log.join(';')));
            for (const auto &[name, widget] : reference.widgets) {
                const QPointer<ReactingWidget> &mine = dispatched.widgets[name];
                // A deleted widget has to be gone on both sides. It is then passed over, since it
                // has no problem or status left to compare.
                QVERIFY2(widget.isNull() == mine.isNull(), qPrintable(at + ", widget " + name));
                if (!widget)
                    continue;
                QVERIFY2(widget->problem() == mine->problem(), qPrintable(at + ", widget " + name));
                QVERIFY2(widget->bindingStatus() == mine->bindingStatus(), qPrintable(at + ", widget " + name));
            }
            const QHash<QString, RoutedSample> &expected = reference.run.context.routedSamples();
            const QHash<QString, RoutedSample> &held = dispatched.run.context.routedSamples();
            QVERIFY2(held.size() == expected.size(), qPrintable(at));
            for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
                const DataPointSample want = it.value().sample();
                const DataPointSample got = held.value(it.key()).sample();
                const QString where = at + ", routed " + it.key();
                QVERIFY2(got.value.typeId() == want.value.typeId() && got.value == want.value, qPrintable(where));
                QVERIFY2(got.quality == want.quality && got.problem == want.problem, qPrintable(where));
            }
            const DataPointSample want = reference.run.context.projectData()->sample("p");
            const DataPointSample got = dispatched.run.context.projectData()->sample("p");
            QVERIFY2(got.value.typeId() == want.value.typeId() && got.value == want.value, qPrintable(at + ", point"));
            QVERIFY2(got.quality == want.quality && got.problem == want.problem, qPrintable(at + ", point"));
        }
        // The stream was shown, and what happened to it happened.
        QVERIFY(dispatched.logs["w0"].filter("value").size() >= readings.size() / 2);
        QVERIFY(dispatched.logs["w2"].contains("value QString OK"));
        // An armed reaction that did not run would still be set, so this shows that w1 took the
        // middle reading. In the other rows it was not armed.
        QCOMPARE(armed[&dispatched], false);
        // Covers both "delete" and "react delete": the first removes w3 between records, the
        // second removes w6 from within one.
        if (event.endsWith("delete"))
            QVERIFY(dispatched.widgets[event == "delete" ? "w3" : "w6"].isNull());
        if (event.endsWith("replace"))
            QVERIFY(!dispatched.logs[event == "replace" ? "w0 again" : "w6 again"].filter("value").isEmpty());
        // w2 reads b, and no record but the nested one carries "N", so this line shows that the
        // inner record was delivered in full.
        if (event == "react nested")
            QVERIFY(dispatched.logs["w2"].contains("value QString N"));
    }
};

// The class uses Q_OBJECT inside a source file, so the moc code is included after it, where the
// class is complete.
TMSL_TEST_MAIN(TestReceiveDispatch)
#include "tst_receive_dispatch.moc"
