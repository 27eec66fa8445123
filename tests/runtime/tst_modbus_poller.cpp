// The Modbus poller against a real device: libmodbus serving on loopback (TCP) or on a socat pty
// (RTU). What it asks is read from the device's request log, what it shows from its texts.
#include "comm/comm_hub.h"
#include "comm/links/mqtt_link.h"
#include "comm/links/serial_link.h"
#include "comm/links/tcp_client_link.h"
#include "comm/modbus/modbus_master.h"
#include "core/document/project.h"
#include "runtime/modbus_poller.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/socat_pair.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include <memory>
#include <vector>

using namespace tmsl;
using tmsl::test::ModbusPeer;
using Request = ModbusPeer::Request;
using Settings = ModbusPoller::Settings;

namespace {

// A period of 0 means the need has none of its own, so the settings of the link's card decide:
// such a block shows 500 ms under the default pollSettings(). A period above 0 wins over the card,
// as 300 does against 500 in the parameter tests.
ModbusNeed pollNeed(const QString &area, int address, int count = 1, int periodMs = 0, const QString &linkId = "tcp1")
{
    ModbusNeed need;
    need.area = area;
    need.address = address;
    need.count = count;
    need.periodMs = periodMs;
    // The endpoint stays empty, so the need is routed by link id alone. The test with an MQTT link
    // fills it in afterwards.
    need.route = DataRoute{linkId, {}};
    return need;
}

// Fields not set here keep their defaults, including the gap limit that lets nearby registers
// share one block. Tests that need one block per need set that limit to 0 themselves.
Settings pollSettings(int periodMs = 500, int timeoutMs = 1000)
{
    Settings settings;
    settings.periodMs = periodMs;
    settings.timeoutMs = timeoutMs;
    return settings;
}

// A run of a context with Modbus TCP devices: one ModbusPeer per link, the links registered with
// the hub as the connection cards will do. Declared in this order, the context goes first.
struct PollRun {
    // Peers and links are stored in pairs, in the order of the connectTcp() calls that got as far
    // as connecting, so peer(1) is the device behind the second link.
    std::vector<std::unique_ptr<ModbusPeer>> peers;
    std::vector<std::unique_ptr<Link>> links;
    std::unique_ptr<RuntimeContext> context = std::make_unique<RuntimeContext>();
    // Owner of the curve needs the tests poll.
    QObject curves;

    // Members are destroyed in reverse order, which would take curves, the owner of the needs,
    // before the context. Resetting the context here makes it go first, while curves, links and
    // peers still exist.
    ~PollRun() { context.reset(); }

    // The poller is fetched through the context at every call, so neither this nor the helpers
    // built on it may be used once a test has reset the context.
    ModbusPoller *poller() const { return context->modbusPoller(); }
    // The poller's timers are reached as its child objects and told apart by their single-shot
    // flag. The first match is returned, or null when there is none, so a second timer of the same
    // kind would make the result ambiguous.
    QTimer *singleShotTimer() const
    {
        for (QTimer *timer : poller()->findChildren<QTimer *>()) {
            if (timer->isSingleShot())
                return timer;
        }
        return nullptr;
    }
    QTimer *repeatingTimer() const
    {
        for (QTimer *timer : poller()->findChildren<QTimer *>()) {
            if (!timer->isSingleShot())
                return timer;
        }
        return nullptr;
    }

    // The logic's points; the card ids the links are registered under.
    void configure(const QByteArray &pointsJson = "[]", const QStringList &cardIds = {"tcp1"})
    {
        // The widget type is the same for whatever link a test registers, be it scripted, serial
        // or MQTT; the id is what ties a card to its link. Points that are not valid JSON become
        // an empty array without any message, so a typo shows up as a missing parameter or
        // reading.
        Project project;
        for (const QString &id : cardIds)
            project.widgets.append(QJsonObject{{"id", id}, {"type", "TcpConfigCard"},
                                               {"properties", QJsonObject{{"defaultParser", "modbus_tcp"}}}});
        project.logic = QJsonObject{{"points", QJsonDocument::fromJson(pointsJson).array()}};
        context->configureData(project);
    }

    // Starts a peer on a free port and connects a "modbus_tcp" link to it under the id; the card
    // registration is left to the test. Null with the reason when the peer cannot start.
    TcpClientLink *connectTcp(const QString &id, QString *reason)
    {
        // The peer has to listen before the link connects, and the parser is set before the hub
        // learns of the link. A failure in these first steps leaves nothing behind in the run.
        auto peer = std::make_unique<ModbusPeer>();
        const quint16 port = tmsl::test::freeTcpPort();
        if (!peer->startTcp(port, reason))
            return nullptr;
        auto link = std::make_unique<TcpClientLink>(nullptr, QStringLiteral("127.0.0.1:%1").arg(port));
        if (!link->setParser("modbus_tcp", {}, reason))
            return nullptr;
        // The plain pointer is taken before the link is moved into the vector, because it is still
        // needed for the wait and the return value.
        TcpClientLink *raw = link.get();
        context->hub()->addLink(raw, id);
        raw->connectTo("127.0.0.1", port);
        // Both objects are handed to the run before the wait. If the connection fails, the hub
        // still has the link registered, so the link must live on until the context is gone.
        peers.push_back(std::move(peer));
        links.push_back(std::move(link));
        // The wait runs the event loop, which the socket needs to finish connecting. After 5 s the
        // reason is filled in and null returned, which the callers turn into a skipped test.
        if (!QTest::qWaitFor([raw] { return raw->isConnected(); }, 5000)) {
            *reason = "the TCP link did not connect";
            return nullptr;
        }
        return raw;
    }
    ModbusPeer &peer(int index = 0) const { return *peers.at(index); }
    QString status() const { return poller()->status(nullptr); }
    bool waitForStatus(const QString &status, int timeoutMs = 5000) const
    {
        // The overall text is compared as a whole while events are processed. A text that appears
        // and is replaced between two checks can be missed, so wait for texts that last, such as
        // the result of a cycle.
        return QTest::qWaitFor([&] { return poller()->status(nullptr) == status; }, timeoutMs);
    }
    // Reads of one function and address in the peer's log.
    int reads(int function, int address, int index = 0) const
    {
        int count = 0;
        // The count field is not compared, so reads of different lengths from the same start
        // address are added together.
        for (const Request &request : peer(index).requests())
            count += request.function == function && request.address == address ? 1 : 0;
        return count;
    }
};

// Translates the poller's waiting text alone.
class WaitingTranslator : public QTranslator {
public:
    // The translation context is ignored and the source text alone decides. For other texts a null
    // string is returned, on which Qt falls back to the source text, so the rest of the poller's
    // wording stays as it is.
    QString translate(const char *, const char *sourceText, const char *, int) const override
    {
        return QString::fromUtf8(sourceText) == QStringLiteral("等待连接") ? QStringLiteral("Waiting for a connection")
                                                                           : QString();
    }
    // A QTranslator without a loaded file counts as empty, and installTranslator() then returns
    // false and sends no language change event. Reporting false here makes it count as a real
    // translation.
    bool isEmpty() const override { return false; }
};

} // namespace

// QTest keeps the cells of a data table as variants, so the request type has to be known to the
// meta-type system before it can be a column.
Q_DECLARE_METATYPE(tmsl::test::ModbusPeer::Request)

class TestModbusPoller : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The need names tcp1, and the project has a card with that id, but no link is registered
    // under it. That is enough for the waiting text in both the status and the tooltip.
    void withoutALinkThePollerWaitsForOne()
    {
        PollRun run;
        run.configure();
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100, 10)});
        run.context->setActive(true);
        QVERIFY(run.poller()->waitingForConnection());
        QCOMPARE(run.status(), QString("等待连接"));
        QCOMPARE(run.poller()->toolTip(nullptr), QString("等待连接"));
        // With no link there is no read to time, so the single-shot timer rests while the
        // repeating one goes on running.
        QVERIFY(!run.singleShotTimer()->isActive());
        QVERIFY(run.repeatingTimer()->isActive());
        // Qt's default coarse timers may be off by about 5 percent of their interval, which the
        // spacing checks on short periods could not rely on.
        QCOMPARE(run.repeatingTimer()->timerType(), Qt::PreciseTimer);
        QCOMPARE(run.singleShotTimer()->timerType(), Qt::PreciseTimer);
    }

    void theWaitingTextFollowsTheLanguage()
    {
        PollRun run;
        run.configure();
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100, 10)});
        run.context->setActive(true);
        QCOMPARE(run.status(), QString("等待连接"));
        WaitingTranslator translator;
        QCoreApplication::installTranslator(&translator);
        // A failed QCOMPARE returns from the method at once. The guard still takes the translator
        // out, so the tests that follow see the source texts; on the normal path it runs after the
        // explicit removal and finds nothing to do.
        const auto restore = qScopeGuard([&translator] { QCoreApplication::removeTranslator(&translator); });
        // Still waiting: only the language tells the text apart from the one the last cycle kept.
        Q_EMIT run.context->hub()->linksChanged();
        QCOMPARE(run.status(), QString("Waiting for a connection"));
        QCOMPARE(run.poller()->toolTip(nullptr), QString("Waiting for a connection"));
        QCoreApplication::removeTranslator(&translator);
        // Removing the translator does not touch the text already kept. The signal makes the
        // poller work it out again, as it did after the installation.
        Q_EMIT run.context->hub()->linksChanged();
        QCOMPARE(run.status(), QString("等待连接"));
    }

    // The detail column gives the inclusive address range: 10 registers from 100 read as 100–109,
    // and 4 coils from 3 as 3–6. The 500 ms comes from the card settings, because the needs have
    // no period. Each row also names the first request the device should log.
    void cycleStatusGoldens_data()
    {
        QTest::addColumn<QString>("area");
        QTest::addColumn<int>("address");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("silent");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<Request>("request");
        QTest::newRow("answered") << "hr" << 100 << 10 << false << "1 块 · 正常"
                                  << "从站 1 · 功能码 3 · 地址 100–109 · 周期 500 ms" << Request{3, 100, 10, {}};
        QTest::newRow("silent") << "hr" << 100 << 1 << true << "第 1 块无响应（从站 1 功能码 3 地址 100）"
                                << "从站 1 · 功能码 3 · 地址 100–100 · 周期 500 ms" << Request{3, 100, 1, {}};
        QTest::newRow("past the map") << "hr" << 110 << 1 << false << "第 1 块异常 02 非法数据地址"
                                      << "从站 1 · 功能码 3 · 地址 110–110 · 周期 500 ms" << Request{3, 110, 1, {}};
        QTest::newRow("coils") << "co" << 3 << 4 << false << "1 块 · 正常"
                               << "从站 1 · 功能码 1 · 地址 3–6 · 周期 500 ms" << Request{1, 3, 4, {}};
    }
    void cycleStatusGoldens()
    {
        QFETCH(QString, area);
        QFETCH(int, address);
        QFETCH(int, count);
        QFETCH(bool, silent);
        QFETCH(QString, status);
        QFETCH(QString, detail);
        QFETCH(Request, request);

        PollRun run;
        run.configure();
        // The spy is connected before the context becomes active, because the waiting text is
        // already sent during activation and belongs to the expected list.
        QSignalSpy spy(run.poller(), &ModbusPoller::statusChanged);
        run.context->setActive(true);
        QString reason;
        Link *link = run.connectTcp("tcp1", &reason);
        if (!link)
            QSKIP(qPrintable(reason));
        run.peer().setSilent(silent);
        // The order of the steps produces the order of the texts. Activation without a link gives
        // the waiting text, a connected link without needs gives the one about missing bindings,
        // and the need then starts the polling.
        run.context->setCurveNeeds(&run.curves, {pollNeed(area, address, count)});
        run.poller()->setLinkCard(link, link, pollSettings(500, 300));
        QVERIFY2(run.waitForStatus(status), qPrintable(run.status()));

        QStringList statuses;
        for (const QList<QVariant> &arguments : std::as_const(spy))
            statuses.append(arguments.first().toString());
        // Each text once: the signal comes only with a change.
        QCOMPARE(statuses, (QStringList{"等待连接", "没有 Modbus 绑定", "1 块 · 轮询中", status}));
        // The signal carries the status as its first argument and the detail as its second, the
        // same pair that status() and toolTip() return.
        QCOMPARE(spy.last().at(1).toString(), detail);
        QCOMPARE(run.poller()->toolTip(nullptr), detail);
        // With one link and one endpoint, the link's own texts equal the overall ones, without any
        // prefix.
        QCOMPARE(run.poller()->status(link), status);
        QCOMPARE(run.poller()->toolTip(link), detail);
        QVERIFY(!run.poller()->waitingForConnection());
        // Further cycles may have been logged by now, so the first entry is compared and not the
        // whole log.
        QCOMPARE(run.peer().requests().first(), request);
    }

    // The points sit at registers 100 and 103. The gap between them is small enough to be read
    // along, so both belong to the single block 100–103 and one unanswered read ages both.
    void aSilentDeviceTurnsTheReadingsOfItsBlockOld()
    {
        PollRun run;
        run.configure(R"([{"name": "p", "binding": {"parseMode": "Modbus", "sourceCardId": "tcp1", "mbRegIndex": 100}},
                          {"name": "q", "binding": {"parseMode": "Modbus", "sourceCardId": "tcp1", "mbRegIndex": 103}}])");
        run.context->setActive(true);
        QString reason;
        Link *link = run.connectTcp("tcp1", &reason);
        if (!link)
            QSKIP(qPrintable(reason));
        run.poller()->setLinkCard(link, link, pollSettings(100, 200));
        ProjectData *data = run.context->projectData();
        // Both values come from the same reply, so once q is valid p can be checked without a wait
        // of its own.
        QVERIFY(QTest::qWaitFor([data] { return data->sample("q").quality == DataQuality::Valid; }, 5000));
        QCOMPARE(data->sample("p").value.toInt(), 1000);
        QCOMPARE(data->sample("q").value.toInt(), 1003);
        QCOMPARE(run.poller()->toolTip(link), QString("从站 1 · 功能码 3 · 地址 100–103 · 周期 100 ms"));

        // The spy is created after the first valid reading, so what it records belongs to the
        // silent phase that follows.
        QSignalSpy unavailable(run.context.get(), &RuntimeContext::modbusReadUnavailable);
        run.peer().setSilent(true);
        QVERIFY2(run.waitForStatus("第 1 块无响应（从站 1 功能码 3 地址 100）"), qPrintable(run.status()));
        QVERIFY(!unavailable.isEmpty());
        QCOMPARE(data->sample("p").quality, DataQuality::Old);
        QCOMPARE(data->sample("q").quality, DataQuality::Old);
        // Old keeps the last value.
        QCOMPARE(data->sample("p").value.toInt(), 1000);
    }

    // The need has a period of 300 ms. A period parameter of 0 leaves that in force, 250 replaces
    // it, and 70000 or 1.5 pauses the reading instead of falling back. An enable parameter that is
    // false, or that the project does not define, pauses it as well.
    void parametersSwitchAndPaceTheReads_data()
    {
        QTest::addColumn<QByteArray>("points");
        QTest::addColumn<QString>("enable");
        QTest::addColumn<QString>("period");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QString>("detail");
        const QString block = "从站 1 · 功能码 3 · 地址 100–100 · 周期 %1 ms";
        QTest::newRow("enabled") << QByteArray(R"([{"name": "en", "initialValue": true}])") << "en" << ""
                                 << "1 块 · 轮询中" << block.arg(300);
        QTest::newRow("disabled") << QByteArray(R"([{"name": "en", "initialValue": false}])") << "en" << ""
                                  << "自动读取已暂停" << "自动读取已暂停";
        QTest::newRow("enable not a parameter") << QByteArray("[]") << "en" << "" << "自动读取已暂停"
                                                << "自动读取已暂停";
        QTest::newRow("period 0 keeps the own") << QByteArray(R"([{"name": "per", "initialValue": 0}])") << ""
                                                << "per" << "1 块 · 轮询中" << block.arg(300);
        QTest::newRow("period 250") << QByteArray(R"([{"name": "per", "initialValue": 250}])") << "" << "per"
                                    << "1 块 · 轮询中" << block.arg(250);
        QTest::newRow("period 70000") << QByteArray(R"([{"name": "per", "initialValue": 70000}])") << "" << "per"
                                      << "自动读取已暂停" << "自动读取已暂停";
        QTest::newRow("period 1.5") << QByteArray(R"([{"name": "per", "initialValue": 1.5}])") << "" << "per"
                                    << "自动读取已暂停" << "自动读取已暂停";
    }
    void parametersSwitchAndPaceTheReads()
    {
        QFETCH(QByteArray, points);
        QFETCH(QString, enable);
        QFETCH(QString, period);
        QFETCH(QString, status);
        QFETCH(QString, detail);

        // A script link that never answers keeps the first cycle's texts.
        PollRun run;
        run.configure(points, {"s1"});
        ScriptLink link;
        link.setParser("modbus_tcp", {});
        link.setConnected(true);
        run.context->hub()->addLink(&link, "s1");
        ModbusNeed need = pollNeed("hr", 100, 1, 300, "s1");
        need.pollEnableParameter = enable;
        need.pollPeriodParameter = period;
        run.context->setCurveNeeds(&run.curves, {need});
        run.context->setActive(true);
        // The card's 500 ms period does not show up in any row, because the need's 300 ms or the
        // parameter's 250 ms goes before it.
        run.poller()->setLinkCard(&link, &link, pollSettings());
        // Nothing runs the event loop between the card's registration and these checks, so the
        // plan, the texts and the first write must all be done within the call itself.
        QCOMPARE(run.status(), status);
        QCOMPARE(run.poller()->toolTip(nullptr), detail);
        // A paused need must not write at all, while an active one sends its first read at once
        // and then waits for the reply.
        QCOMPARE(link.written.size(), status == "1 块 · 轮询中" ? 1 : 0);
    }

    void aChangedParameterReplansAtOnce()
    {
        PollRun run;
        run.configure(R"([{"name": "en", "initialValue": false}, {"name": "per", "initialValue": 200}])", {"s1"});
        ScriptLink link;
        link.setParser("modbus_tcp", {});
        link.setConnected(true);
        run.context->hub()->addLink(&link, "s1");
        // The need has no period of its own, so the 200 ms of the parameter would apply until the
        // test changes it to 700.
        ModbusNeed need = pollNeed("hr", 100, 1, 0, "s1");
        need.pollEnableParameter = "en";
        need.pollPeriodParameter = "per";
        run.context->setCurveNeeds(&run.curves, {need});
        run.context->setActive(true);
        run.poller()->setLinkCard(&link, &link, pollSettings());
        QCOMPARE(run.status(), QString("自动读取已暂停"));
        QVERIFY(link.written.isEmpty());

        ProjectData *data = run.context->projectData();
        // The checks follow directly, without a wait, so the change of the parameter itself has to
        // lead to the new plan and to the first read.
        QVERIFY(data->setParameter("en", "true"));
        QCOMPARE(run.status(), QString("1 块 · 轮询中"));
        QCOMPARE(link.written.size(), 1);
        QVERIFY(data->setParameter("per", "700"));
        QCOMPARE(run.poller()->toolTip(nullptr), QString("从站 1 · 功能码 3 · 地址 100–100 · 周期 700 ms"));
        // The parameter was true until now. Losing its validity is enough to pause the reading;
        // the last value does not keep it going.
        data->invalidateParameter("en", "checked elsewhere");
        QCOMPARE(run.status(), QString("自动读取已暂停"));
    }

    void blocksDueTogetherGoInPlanOrderAndACommandGoesBeforeTheNextRead()
    {
        PollRun run;
        run.configure();
        // Plan order: function 1, 3, 4.
        run.context->setActive(true);
        QString reason;
        Link *link = run.connectTcp("tcp1", &reason);
        if (!link)
            QSKIP(qPrintable(reason));
        // Silence holds the first read open for up to 300 ms, and that is the time in which the
        // command can be queued behind it.
        run.peer().setSilent(true);
        // The needs are handed over as functions 4, 3, 1, the reverse of the plan, so the log
        // shows that the order comes from the plan and not from the list.
        run.context->setCurveNeeds(&run.curves, {pollNeed("ir", 0), pollNeed("hr", 100), pollNeed("co", 0)});
        // At a period of 5000 ms no block falls due a second time while the test looks at the log,
        // so exactly four requests are expected.
        run.poller()->setLinkCard(link, link, pollSettings(5000, 300));
        // The first block is in flight and unanswered; the command waits behind it, and the next
        // poll read waits for the command.
        QVERIFY(QTest::qWaitFor([&] { return run.peer().requests().size() == 1; }, 5000));
        ModbusRequest write;
        write.function = 6;
        write.address = 105;
        write.value = 7;
        bool written = false;
        // A non-empty return value means the master took the request. The callback writes to a
        // local variable, which therefore has to outlive the answer.
        QVERIFY(!link->modbusMaster()
                     ->enqueue(write, 1000, ModbusMaster::Priority::Command,
                               [&written](const ModbusResult &result) { written = result.ok; })
                     .isEmpty());
        run.peer().setSilent(false);
        QVERIFY(QTest::qWaitFor([&] { return run.peer().requests().size() >= 4; }, 5000));
        // The log fills when the device reads a request, which is before the answer is back. The
        // pause gives the last replies time to arrive, and would also let an unwanted fifth
        // request show.
        QTest::qWait(50);
        QVERIFY(written);
        // The command passes the two reads still waiting, but not the one in flight: function 1,
        // then the write with function 6, then 3 and 4.
        const QList<Request> expected{Request{1, 0, 1, {}}, Request{6, 105, 0, {7}}, Request{3, 100, 1, {}},
                                      Request{4, 0, 1, {}}};
        QCOMPARE(run.peer().requests(), expected);
        // The three later requests are answered, yet the cycle still reports block 1. The device
        // dropped that read while silent, and speaking again does not bring the reply back.
        QVERIFY2(run.waitForStatus("第 1 块无响应（从站 1 功能码 1 地址 0）"), qPrintable(run.status()));
    }

    void twoChannelsPrefixEveryOverallLine()
    {
        PollRun run;
        run.configure("[]", {"tcp1", "tcp2"});
        // The broadcast route makes the one need apply to both links, so each gets a block of its
        // own.
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100, 2, 0, QString(DataRoute::Broadcast))});
        run.context->setActive(true);
        QString reason;
        Link *first = run.connectTcp("tcp1", &reason);
        // If the first link fails, the second is not tried, and the reason of the failure is still
        // there for the skip message.
        Link *second = first ? run.connectTcp("tcp2", &reason) : nullptr;
        if (!second)
            QSKIP(qPrintable(reason));
        // Registered cards first, then the hub's other links.
        run.poller()->setLinkCard(second, second, pollSettings(400));
        // The endpoint is asked from the link, because the port is picked anew for each run.
        const QString firstPrefix = "tcp1/" + first->sendEndpoints().first() + ": ";
        const QString secondPrefix = "tcp2/" + second->sendEndpoints().first() + ": ";
        QVERIFY2(run.waitForStatus(secondPrefix + "1 块 · 正常\n" + firstPrefix + "1 块 · 正常"),
                 qPrintable(run.status()));
        // The link with a card polls at the card's 400 ms and comes first, although it was added
        // to the hub second. The one without a card is polled as well, at the default of 500 ms.
        QCOMPARE(run.poller()->toolTip(nullptr), secondPrefix + "从站 1 · 功能码 3 · 地址 100–101 · 周期 400 ms\n"
                                                     + firstPrefix + "从站 1 · 功能码 3 · 地址 100–101 · 周期 500 ms");
        // A link with a single channel shows no endpoint in its own texts.
        QCOMPARE(run.poller()->status(first), QString("1 块 · 正常"));
        QCOMPARE(run.poller()->toolTip(second), QString("从站 1 · 功能码 3 · 地址 100–101 · 周期 400 ms"));
    }

    // Both endpoints accept requests of their own, so one need becomes two channels on a single
    // link. The link's own status prefixes the endpoint, and the overall status puts the card id
    // before it.
    void aLinkWithSeveralEndpointsNamesThemInItsOwnStatus()
    {
        PollRun run;
        run.configure("[]", {"s1"});
        ScriptLink link;
        link.endpoints = {"devA", "devB"};
        link.acceptsEndpoints = true;
        link.setParser("modbus_tcp", {});
        link.setConnected(true);
        run.context->hub()->addLink(&link, "s1");
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100, 1, 0, "s1")});
        run.context->setActive(true);
        run.poller()->setLinkCard(&link, &link, pollSettings());
        // The order of the endpoints is not part of what is tested, so the lines are sorted before
        // the comparison.
        QStringList own = run.poller()->status(&link).split('\n');
        own.sort();
        QCOMPARE(own, (QStringList{"devA: 1 块 · 轮询中", "devB: 1 块 · 轮询中"}));
        QStringList overall = run.status().split('\n');
        overall.sort();
        QCOMPARE(overall, (QStringList{"s1/devA: 1 块 · 轮询中", "s1/devB: 1 块 · 轮询中"}));
        // The tooltip of the link has no endpoint prefix. Its two lines are the same, so no
        // sorting is needed here.
        QCOMPARE(run.poller()->toolTip(&link), QString("从站 1 · 功能码 3 · 地址 100–100 · 周期 500 ms\n"
                                                       "从站 1 · 功能码 3 · 地址 100–100 · 周期 500 ms"));
        // One read per endpoint, each through the endpoint's own master.
        QCOMPARE(link.writtenTo.size(), 2);
        // The set leaves the order open. Together with the size of 2 it shows that no endpoint was
        // written to twice.
        QCOMPARE(QSet<QString>(link.writtenTo.cbegin(), link.writtenTo.cend()), (QSet<QString>{"devA", "devB"}));
    }

    void aRefusedRequestStillCompletesTheCycle()
    {
        PollRun run;
        run.configure("[]", {"s1"});
        ScriptLink link;
        link.setParser("modbus_tcp", {});
        link.setConnected(true);
        // Every write fails.
        link.writeResults = QList<qint64>(1000, -1);
        run.context->hub()->addLink(&link, "s1");
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100, 1, 100, "s1")});
        // The refusal is reported during setLinkCard(), so the spy has to exist before the card is
        // registered.
        QSignalSpy unavailable(run.context.get(), &RuntimeContext::modbusReadUnavailable);
        run.context->setActive(true);
        run.poller()->setLinkCard(&link, &link, pollSettings(100));
        QCOMPARE(run.status(), QString("第 1 块无响应（从站 1 功能码 3 地址 100）"));
        QCOMPARE(unavailable.size(), 1);
        // A refused read is not retried before its next due time.
        QTest::qWait(450);
        // One failure came at the start, and 450 ms at a period of 100 ms add about four. The
        // bounds leave room for a slow machine, while a read repeated without waiting would go far
        // past 7.
        QVERIFY2(unavailable.size() >= 2 && unavailable.size() <= 7, qPrintable(QString::number(unavailable.size())));
    }

    void theStatusNamesTheFirstFailedBlockOfACycle_data()
    {
        QTest::addColumn<QList<ModbusNeed>>("needs");
        QTest::addColumn<QString>("status");
        // Blocks go in plan order (function, then start); 110 lies past the device's map.
        QTest::newRow("none failed") << QList<ModbusNeed>{pollNeed("co", 0), pollNeed("hr", 100)} << "2 块 · 正常";
        // Input registers are function 4 and holding registers function 3, so the need listed
        // second becomes block 1.
        QTest::newRow("first of two") << QList<ModbusNeed>{pollNeed("ir", 0), pollNeed("hr", 110)}
                                      << "第 1 块异常 02 非法数据地址";
        QTest::newRow("second of two") << QList<ModbusNeed>{pollNeed("hr", 110), pollNeed("hr", 100)}
                                       << "第 2 块异常 02 非法数据地址";
        QTest::newRow("last of three") << QList<ModbusNeed>{pollNeed("hr", 110), pollNeed("co", 0), pollNeed("hr", 100)}
                                       << "第 3 块异常 02 非法数据地址";
        // The plan sorts the starts to 100, 110, 112. Blocks 2 and 3 both fail, and the status
        // names the earlier one.
        QTest::newRow("two failed") << QList<ModbusNeed>{pollNeed("hr", 112), pollNeed("hr", 100), pollNeed("hr", 110)}
                                    << "第 2 块异常 02 非法数据地址";
    }
    void theStatusNamesTheFirstFailedBlockOfACycle()
    {
        QFETCH(QList<ModbusNeed>, needs);
        QFETCH(QString, status);
        PollRun run;
        run.configure();
        run.context->setActive(true);
        QString reason;
        Link *link = run.connectTcp("tcp1", &reason);
        if (!link)
            QSKIP(qPrintable(reason));
        run.context->setCurveNeeds(&run.curves, needs);
        Settings settings = pollSettings(50, 300);
        // Without this, needs close to each other could be joined into one block, such as 110 and
        // 112 with a single register between them, and the block numbers in the table would not
        // hold.
        settings.registerGapLimit = 0;
        run.poller()->setLinkCard(link, link, settings);
        QVERIFY2(run.waitForStatus(status), qPrintable(run.status()));
        // The tooltip has one line per block, so three needs give two line breaks. This confirms
        // that no blocks were joined.
        QCOMPARE(run.poller()->toolTip(link).count(QLatin1Char('\n')), needs.size() - 1);
        // Later cycles come to the same text: nothing of one cycle is left for the next.
        const qsizetype before = run.peer().requests().size();
        // Three more requests per need make about three further cycles; with three needs that is
        // nine requests.
        QVERIFY(QTest::qWaitFor([&] { return run.peer().requests().size() >= before + 3 * needs.size(); }, 5000));
        QCOMPARE(run.status(), status);
    }

    void aCycleAfterAFailedOneCountsOnlyItsOwnResults()
    {
        PollRun run;
        run.configure();
        run.context->setActive(true);
        QString reason;
        Link *link = run.connectTcp("tcp1", &reason);
        if (!link)
            QSKIP(qPrintable(reason));
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100), pollNeed("hr", 102)});
        Settings settings = pollSettings(50, 150);
        // Registers 100 and 102 have to stay two blocks, since the expected status counts them.
        settings.registerGapLimit = 0;
        run.poller()->setLinkCard(link, link, settings);
        QVERIFY2(run.waitForStatus("2 块 · 正常"), qPrintable(run.status()));
        run.peer().setSilent(true);
        QVERIFY2(run.waitForStatus("第 1 块无响应（从站 1 功能码 3 地址 100）"), qPrintable(run.status()));
        // Once the device answers again, the status must return to normal. A failure carried over
        // from the silent cycle would keep it naming block 1.
        run.peer().setSilent(false);
        QVERIFY2(run.waitForStatus("2 块 · 正常"), qPrintable(run.status()));
    }

    void blocksAreReadAtTheirOwnPeriods()
    {
        PollRun run;
        run.configure();
        run.context->setActive(true);
        QString reason;
        Link *link = run.connectTcp("tcp1", &reason);
        if (!link)
            QSKIP(qPrintable(reason));
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100, 1, 100), pollNeed("ir", 0, 1, 1000)});
        // Reads never go out earlier than the tolerance allows (10 ms at 100 ms).
        QList<qint64> sentAt;
        QElapsedTimer clock;
        clock.start();
        // In a Modbus TCP frame the header takes 7 bytes, so byte 7 is the function code. The size
        // check guards that access, and the filter keeps the reads of the fast block, function 3,
        // apart from those of the slow one.
        connect(link, &Link::bytesSent, this, [&](const QByteArray &bytes) {
            if (bytes.size() > 7 && bytes.at(7) == 3)
                sentAt.append(clock.elapsed());
        });
        // Polling may have begun with the default settings as soon as the needs were set. Emptying
        // the log here lets the counts cover the 2000 ms that follow.
        run.peer().clearRequests();
        run.poller()->setLinkCard(link, link, pollSettings(1000));
        QTest::qWait(2000);
        const int fast = run.reads(3, 100);
        const int slow = run.reads(4, 0);
        // At 100 ms about 20 reads fit into 2000 ms; the lower bound of 15 allows for delays. At
        // 1000 ms there are two, or three when the one at the very end still goes out.
        QVERIFY2(fast >= 15 && fast <= 22, qPrintable(QString::number(fast)));
        QVERIFY2(slow >= 2 && slow <= 3, qPrintable(QString::number(slow)));
        // The 89 is the period of 100 ms less the tolerance of 10 ms and one more millisecond, as
        // the clock counts in whole ones.
        for (qsizetype i = 1; i < sentAt.size(); ++i)
            QVERIFY2(sentAt.at(i) - sentAt.at(i - 1) >= 89, qPrintable(QString::number(sentAt.at(i) - sentAt.at(i - 1))));
        QCOMPARE(run.status(), QString("2 块 · 正常"));
    }

    void aPeriodChangeKeepsTheDueTimeAndANewBlockIsReadAtOnce()
    {
        PollRun run;
        run.configure();
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100, 1, 1500)});
        run.context->setActive(true);
        QString reason;
        Link *link = run.connectTcp("tcp1", &reason);
        if (!link)
            QSKIP(qPrintable(reason));
        run.poller()->setLinkCard(link, link, pollSettings(5000));
        QVERIFY(run.waitForStatus("1 块 · 正常"));
        // The clock starts once the answer has been seen, which is slightly later than the read
        // from which the due time counts.
        QElapsedTimer clock;
        clock.start();
        // The block read a moment ago is due 1500 ms after it; at 600 ms it becomes due 600 ms after.
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100, 1, 600), pollNeed("ir", 1)});
        run.poller()->setLinkCard(link, link, pollSettings(5000));
        // The new block takes its 5000 ms period from the card, so being read within 300 ms shows
        // that a new block does not wait for a first period to pass.
        QVERIFY(QTest::qWaitFor([&] { return run.reads(4, 1) == 1; }, 1000));
        QVERIFY2(clock.elapsed() < 300, qPrintable(QString::number(clock.elapsed())));
        // Neither the new needs nor registering the card again may read the known block early.
        QCOMPARE(run.reads(3, 100), 1);
        QVERIFY(QTest::qWaitFor([&] { return run.reads(3, 100) == 2; }, 2000));
        // The read is due about 600 ms after the last one, and the clock started a little after
        // that, hence the lower bound of 400. The upper bound of 1200 stays below the old period
        // of 1500, so holding on to the old period would fail.
        QVERIFY2(clock.elapsed() >= 400 && clock.elapsed() < 1200, qPrintable(QString::number(clock.elapsed())));
    }

    void resultsAfterHaltChangeNothing()
    {
        PollRun run;
        run.configure();
        run.context->setActive(true);
        QString reason;
        Link *link = run.connectTcp("tcp1", &reason);
        if (!link)
            QSKIP(qPrintable(reason));
        // The device is silent before the needs are set, so the one read is still open when the
        // poller is halted.
        run.peer().setSilent(true);
        QSignalSpy unavailable(run.context.get(), &RuntimeContext::modbusReadUnavailable);
        // This spy starts after the link has connected, so the earlier texts are not counted. The
        // one change expected is the step to polling.
        QSignalSpy changed(run.poller(), &ModbusPoller::statusChanged);
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100)});
        run.poller()->setLinkCard(link, link, pollSettings(500, 100));
        QCOMPARE(run.status(), QString("1 块 · 轮询中"));
        run.poller()->setActive(false);
        QVERIFY(!run.singleShotTimer()->isActive());
        QVERIFY(!run.repeatingTimer()->isActive());
        // The unanswered read times out in the master after the halt.
        QTest::qWait(400);
        QCOMPARE(unavailable.size(), 0);
        QCOMPARE(changed.size(), 1);
        // Halting leaves the last text in place: it is neither cleared nor turned into a failure
        // by the late result.
        QCOMPARE(run.status(), QString("1 块 · 轮询中"));
        QCOMPARE(run.peer().requests().size(), 1);
    }

    // The second setActive(true) must not restart the timer or read again. The block's period of
    // 1000 ms keeps its next read away from the 300 ms wait, so an extra request could only come
    // from the second start.
    void switchingOnTwiceStartsOnce()
    {
        PollRun run;
        run.configure();
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 100, 1, 1000)});
        run.context->setActive(true);
        QString reason;
        Link *link = run.connectTcp("tcp1", &reason);
        if (!link)
            QSKIP(qPrintable(reason));
        run.poller()->setLinkCard(link, link, pollSettings(1000));
        QVERIFY(run.waitForStatus("1 块 · 正常"));
        QTest::qWait(300);
        const int before = run.repeatingTimer()->remainingTime();
        run.poller()->setActive(true);
        // A restart would put the remaining time back to the full interval, while an undisturbed
        // timer can only have moved on.
        QVERIFY2(run.repeatingTimer()->remainingTime() <= before, qPrintable(QString::number(before)));
        QCOMPARE(run.peer().requests().size(), 1);
    }

    void anRtuDeviceOnASerialLineIsPolled()
    {
        if (QStandardPaths::findExecutable("socat").isEmpty())
            QSKIP("socat is not installed");
        tmsl::test::SocatPair pair;
        QString reason;
        QVERIFY2(pair.start(&reason), qPrintable(reason));
        ModbusPeer peer;
        if (!peer.startRtu(pair.deviceB(), 1, &reason))
            QSKIP(qPrintable(reason));
        // The link is declared before the run, so it is destroyed after it and the hub does not
        // outlive a link it knows.
        SerialLink link(nullptr, nullptr);
        PollRun run;
        run.configure("[]", {"com1"});
        // The serial line uses the "modbus" parser, unlike the TCP links with "modbus_tcp". It is
        // set before the link is registered and opened.
        QVERIFY2(link.setParser("modbus", {}, &reason), qPrintable(reason));
        run.context->hub()->addLink(&link, "com1");
        SerialSettings settings;
        // The device serves on one end of the pty pair and the link opens the other, so what one
        // writes the other reads.
        settings.portName = pair.deviceA();
        QVERIFY2(link.open(settings, &reason), qPrintable(reason));
        run.context->setCurveNeeds(&run.curves, {pollNeed("hr", 102, 3, 0, "com1")});
        run.context->setActive(true);
        run.poller()->setLinkCard(&link, &link, pollSettings(200, 500));
        QVERIFY2(run.waitForStatus("1 块 · 正常"), qPrintable(run.status()));
        QCOMPARE(run.poller()->toolTip(&link), QString("从站 1 · 功能码 3 · 地址 102–104 · 周期 200 ms"));
        QCOMPARE(peer.requests().first(), (Request{3, 102, 3, {}}));
        // The context goes first, so that the poller no longer exists when the link closes and
        // cannot react to it.
        run.context.reset();
        link.close();
    }
    void aLinkWithoutAddressedRepliesIsPolledOnItsOwnEndpointOnly()
    {
        for (const char *program : {"mosquitto", "mosquitto_sub"}) {
            // The search covers the PATH, which for ordinary users often lacks /usr/sbin, where
            // the broker may be installed; hence the second look there.
            if (QStandardPaths::findExecutable(program).isEmpty() && !QFile::exists(QString("/usr/sbin/") + program))
                QSKIP(qPrintable(QString("%1 is not installed").arg(program)));
        }
        tmsl::test::MosquittoBroker broker;
        QString reason;
        QVERIFY2(broker.start(&reason), qPrintable(reason));
        QProcess subscriber;
        // The subscriber ends after one message or after 10 s, and prints the payload as hex, so
        // its output is exactly the first frame published.
        subscriber.start("mosquitto_sub", {"-h", "127.0.0.1", "-p", QString::number(broker.openPort), "-t", "dev/cmd",
                                           "-C", "1", "-W", "10", "-F", "%x"});
        // A message published before the subscription would be lost to the subscriber. The
        // broker's log is what tells that the subscription has arrived.
        QVERIFY(QTest::qWaitFor([&] { return broker.log().contains("dev/cmd (QoS 0)"); }, 5000));

        MqttLink link;
        PollRun run;
        run.configure("[]", {"mq1"});
        QVERIFY2(link.setParser("modbus", {}, &reason), qPrintable(reason));
        run.context->hub()->addLink(&link, "mq1");
        MqttSettings settings;
        settings.port = broker.openPort;
        settings.topics = {"dev/reply"};
        // Requests go out on this topic, the one the subscriber listens to, while replies are
        // expected on another.
        settings.publishTopic = "dev/cmd";
        QVERIFY2(link.connectTo(settings, &reason), qPrintable(reason));
        QVERIFY(QTest::qWaitFor([&] { return link.isConnected(); }, 5000));
        // The endpoint a need names is no endpoint of its own on such a link.
        ModbusNeed routed = pollNeed("hr", 100, 2, 0, "mq1");
        routed.route.endpoint = "dev/other";
        run.context->setCurveNeeds(&run.curves, {routed});
        run.context->setActive(true);
        run.poller()->setLinkCard(&link, &link, pollSettings());
        // The need asks for another endpoint, yet there is one line in the tooltip and no prefix
        // in the status, so the link is polled as a single channel.
        QCOMPARE(run.poller()->toolTip(&link), QString("从站 1 · 功能码 3 · 地址 100–101 · 周期 500 ms"));
        QCOMPARE(run.status(), QString("1 块 · 轮询中"));

        // The link writes from the event loop.
        QVERIFY(QTest::qWaitFor([&] { return subscriber.state() == QProcess::NotRunning; }, 10000));
        // The function is left at its default. For a read the value field holds the number of
        // registers, here the 2 of the need.
        ModbusRequest read;
        read.address = 100;
        read.value = 2;
        // The expected frame is built by the master's own framing for the same parser, and toHex()
        // writes lower case just as the subscriber does. Trimming takes off the line end.
        QCOMPARE(subscriber.readAllStandardOutput().trimmed(), ModbusMaster::frame(read, "modbus").toHex());
        run.context.reset();
        link.close();
    }
};

TMSL_TEST_MAIN(TestModbusPoller)
#include "tst_modbus_poller.moc"
