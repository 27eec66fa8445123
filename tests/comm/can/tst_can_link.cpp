#include "comm/can/can_link.h"
#include "comm/can/isotp_transport.h"
#include "comm/can/j1939_transport.h"
#include "comm/can/virtual_can_backend.h"
#include "core/can/j1939.h"
#include "tests/comm/support/fake_can_backend.h"
#include "tests/comm/support/link_recorder.h"
#include "tests/comm/support/test_can_link.h"
#include "tests/support/can_test_frames.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <functional>
#include <memory>

using namespace tmsl;
using namespace tmsl::test;
using tmsl::test::FakeCanBackend;
using tmsl::test::TestCanLink;

namespace {

QString fixture(const QString &name)
{
    return test::testDataDir(__FILE__) + QStringLiteral("/fixtures/can/") + name;
}

// A virtual bus of its own per test, so frames of one test never reach another.
CanSettings virtualSettings(const QString &bus)
{
    CanSettings settings;
    settings.adapter = QStringLiteral("虚拟 CAN");
    settings.channel = bus;
    return settings;
}

// What a row changes in the settings and open arguments.
struct OpenArguments {
    CanSettings settings = fakeSettings();
    QString dbcPath;
    QString signalLines;
    QString filter;
};

struct RefusalRow {
    const char *name;
    std::function<void(OpenArguments &)> change;
    QString expected;
};

QList<RefusalRow> refusalRows()
{
    const QString addressText = QStringLiteral("本地节点地址无效：GG（请输入 00–FD 的十六进制地址，或留空仅监听）");
    const QString gapText = QStringLiteral("多帧包间隔须为 0–200 ms");
    const QString ageText = QStringLiteral("发送初值反馈最大间隔须为 1–60000 ms");
    return {
        {"J1939 address GG",
         [](OpenArguments &a) {
             a.settings.transport = QStringLiteral("J1939");
             a.settings.localAddress = QStringLiteral("GG");
         },
         addressText},
        {"ISO-TP checks its pairs before the address",
         [](OpenArguments &a) {
             a.settings.transport = QStringLiteral("ISO-TP");
             a.settings.localAddress = QStringLiteral("GG");
             a.settings.isoTpPairs = QStringLiteral("7E0:");
         },
         QStringLiteral("ISO-TP 通道配对规则无效：7E0:")},
        {"gap 201", [](OpenArguments &a) { a.settings.tpIntervalMs = 201; }, gapText},
        {"gap -1", [](OpenArguments &a) { a.settings.tpIntervalMs = -1; }, gapText},
        {"ISO-TP without pairs",
         [](OpenArguments &a) {
             a.settings.transport = QStringLiteral("ISO-TP");
             a.settings.isoTpPairs = QString();
         },
         QStringLiteral("启用 ISO-TP 时请配置至少一条通道配对规则（如 7E0:7E8 或 18DA）")},
        {"ECU on 18DA without address",
         [](OpenArguments &a) {
             a.settings.transport = QStringLiteral("ISO-TP");
             a.settings.isoTpPairs = QStringLiteral("18DA");
             a.settings.isoTpRole = QStringLiteral("模拟节点 (ECU)");
         },
         QStringLiteral("ISO-TP 模拟节点使用 18DA 通道时请配置本地节点地址")},
        {"missing DBC", [](OpenArguments &a) { a.dbcPath = QStringLiteral("/nonexistent/none.dbc"); },
         QStringLiteral("无法读取 DBC 文件: /nonexistent/none.dbc")},
        {"bad signal line", [](OpenArguments &a) { a.signalLines = QStringLiteral("nonsense"); },
         QStringLiteral("CAN 信号第 1 行: 信号格式错误")},
        {"bad filter", [](OpenArguments &a) { a.filter = QStringLiteral("zz"); },
         QStringLiteral("CAN ID 无效: zz（十六进制，如 102 或 18FF50E5）")},
        {"bad initial-state line", [](OpenArguments &a) { a.settings.initialState = QStringLiteral("nonsense"); },
         QStringLiteral("发送初值映射第 1 行无效：应为 目标报文=反馈报文，例如 HMI=IO")},
        {"initial-state source filtered out",
         [](OpenArguments &a) {
             a.dbcPath = fixture(QStringLiteral("link.dbc"));
             a.settings.initialState = QStringLiteral("Command=Feedback");
             a.filter = QStringLiteral("100");
         },
         QStringLiteral("发送初值来源 Feedback 被接收过滤器排除，请先允许接收此报文")},
        {"age 0", [](OpenArguments &a) { a.settings.initialStateMaxAgeMs = 0; }, ageText},
        {"age 60001", [](OpenArguments &a) { a.settings.initialStateMaxAgeMs = 60001; }, ageText},
    };
}

// The link's events and the out-parameter of one refused open must carry the same text.
void expectRefusal(CanLink &link, bool opened, const QString &error, const LinkRecorder &events,
                   const QString &expected)
{
    QVERIFY(!opened);
    QCOMPARE(error, expected);
    QCOMPARE(events.only(QStringLiteral("error:")), QStringList{QStringLiteral("error:") + error + u'@'});
    QVERIFY(!link.isConnected());
}

} // namespace

class TestCanLinkOpen : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void openRefusesBadSettings_data()
    {
        QTest::addColumn<int>("row");
        const QList<RefusalRow> rows = refusalRows();
        for (int i = 0; i < rows.size(); ++i)
            QTest::newRow(rows.at(i).name) << i;
    }

    void openRefusesBadSettings()
    {
        QFETCH(int, row);
        const RefusalRow refusal = refusalRows().at(row);
        OpenArguments arguments;
        refusal.change(arguments);
        TestCanLink link;
        LinkRecorder events(&link);
        QString error;
        const bool opened = link.open(arguments.settings, arguments.dbcPath, arguments.signalLines,
                                      arguments.filter, &error);
    expectRefusal(link, opened, error, events, refusal.expected);
        // Refused before any driver was made.
        QCOMPARE(link.adapters, QStringList());
        QVERIFY(link.signalSet() == nullptr);
    }

    void limitsOfGapAndAgeOpen_data()
    {
        QTest::addColumn<int>("gap");
        QTest::addColumn<int>("age");
        QTest::newRow("gap 0, age 1") << 0 << 1;
        QTest::newRow("gap 200, age 60000") << 200 << 60000;
    }

    void limitsOfGapAndAgeOpen()
    {
        QFETCH(int, gap);
        QFETCH(int, age);
        CanSettings settings = fakeSettings();
        settings.tpIntervalMs = gap;
        settings.initialStateMaxAgeMs = age;
        TestCanLink link;
        QString error;
        QVERIFY2(link.open(settings, {}, {}, {}, &error), qPrintable(error));
        QVERIFY(link.isConnected());
        QCOMPARE(link.settings().initialStateMaxAgeMs, age);
    }

    void unknownAdapterIsRefused()
    {
        CanLink link;
        LinkRecorder events(&link);
        QString error;
        const bool opened = link.open(fakeSettings(QStringLiteral("x")), {}, {}, {}, &error);
        expectRefusal(link, opened, error, events, QStringLiteral("未知的 CAN 适配器: x"));
        QCOMPARE(link.description(), QStringLiteral("CAN 未连接"));
    }

    void driverOpenFailureDeletesTheDriver()
    {
        TestCanLink link;
        link.script.openResult = false;
        link.script.openError = QStringLiteral("设备忙");
        LinkRecorder events(&link);
        QString error;
        const bool opened = link.open(fakeSettings(), {}, {}, {}, &error);
        expectRefusal(link, opened, error, events, QStringLiteral("设备忙"));
        QCOMPARE(link.log->count(QStringLiteral("destroy")), 1);
        QVERIFY(link.fake() == nullptr);
        QCOMPARE(link.description(), QStringLiteral("CAN 未连接"));
    }

    void settingsBeforeTheFirstOpenAreTheDefaults()
    {
        const CanLink link(nullptr, QStringLiteral("CAN1"));
        const CanSettings &settings = link.settings();
        QCOMPARE(settings.bitrate, 500000u);
        QCOMPARE(settings.samplePoint, 0.875);
        QCOMPARE(settings.dataBitrate, 2000000u);
        QCOMPARE(settings.dataSamplePoint, 0.75);
        QVERIFY(settings.bitrateSwitch);
        QVERIFY(!settings.fd && !settings.listenOnly && !settings.autoRecover && !settings.termination);
        QCOMPARE(settings.initialStateMaxAgeMs, 2000);
        QVERIFY(!settings.tpIntervalMs);
        QCOMPARE(settings.isoTpPairs, QStringLiteral("7E0:7E8\n7DF:7E8-7EF\n18DA"));
        QCOMPARE(settings.isoTpRole, QStringLiteral("诊断仪 (Tester)"));
        QCOMPARE(settings.isoTpPadding, QStringLiteral("0xCC"));
        QVERIFY(settings.adapter.isEmpty() && settings.transport.isEmpty());
        QCOMPARE(link.description(), QStringLiteral("CAN 未连接"));
        QVERIFY(!link.isConnected());
    }

    void endpointsAreTheChannelId_data()
    {
        QTest::addColumn<QString>("channel");
        QTest::newRow("single channel") << QString();
        QTest::newRow("CAN3") << QStringLiteral("CAN3");
    }

    void endpointsAreTheChannelId()
    {
        QFETCH(QString, channel);
        TestCanLink link(channel);
        QCOMPARE(link.sendEndpoints(), QStringList{channel});
        QCOMPARE(link.defaultEndpoint(), channel);
        QVERIFY(link.isCan());
        QVERIFY(!link.hasPeerStreams());
        QVERIFY(link.open(fakeSettings(), {}, {}, {}));
        QCOMPARE(link.sendEndpoints(), QStringList{channel});
        QCOMPARE(link.writeBytes(QByteArrayLiteral("raw")), qint64(-2));
        QVERIFY(!link.hasPendingWrite(channel));
    }

    void directOpenConnectsAndWarnsOncePerDbcWarning()
    {
        TestCanLink link;
        LinkRecorder events(&link);
        QSignalSpy lifecycle(&link, &CanLink::lifecycleChanged);
        QString error;
        QVERIFY2(link.open(fakeSettings(), fixture(QStringLiteral("link.dbc")), {}, {}, &error), qPrintable(error));
        QCOMPARE(lifecycle.count(), 1);
        QCOMPARE(link.description(), QStringLiteral("fake"));
        QCOMPARE(events.events,
                 (QStringList{QStringLiteral("connected:1"),
                              QStringLiteral("warning:DBC 第 17 行: 报文 Extra 的信号 Level 重复，已跳过@"),
                              QStringLiteral("warning:DBC 第 19 行: 报文 Again 的 ID 无效或重复，已跳过@")}));

        events.events.clear();
        link.close();
        QCOMPARE(events.events, QStringList{QStringLiteral("connected:0")});
        QVERIFY(!link.isConnected());
        QCOMPARE(link.description(), QStringLiteral("CAN 未连接"));
        link.close();
        QCOMPARE(events.events, QStringList{QStringLiteral("connected:0")});
        QTRY_COMPARE(link.log->count(QStringLiteral("destroy")), 1);
        QCOMPARE(link.log->count(QStringLiteral("close")), 1);
    }

    void reopenClosesTheFormerDriverFirst()
    {
        TestCanLink link;
        QVERIFY(link.open(fakeSettings(), {}, {}, {}));
        const quint64 generation = link.connectionGeneration();
        LinkRecorder events(&link);
        QVERIFY(link.open(fakeSettings(), {}, {}, {}));
        QCOMPARE(events.only(QStringLiteral("connected:")),
                 (QStringList{QStringLiteral("connected:0"), QStringLiteral("connected:1")}));
        QVERIFY(link.connectionGeneration() > generation);
        QCOMPARE(link.log->count(QStringLiteral("open")), 2);
    }

    void driverBreakdownClosesThenReports()
    {
        TestCanLink link;
        QVERIFY(link.open(fakeSettings(), {}, {}, {}));
        LinkRecorder events(&link);
        link.fake()->fail(QStringLiteral("x"));
        QCOMPARE(events.events, (QStringList{QStringLiteral("connected:0"), QStringLiteral("error:x@")}));
        QVERIFY(!link.isConnected());
        QCOMPARE(link.description(), QStringLiteral("CAN 未连接"));
    }

    void asynchronousOpenRunsThroughTheLifecycle()
    {
        CanLink link;
        LinkRecorder events(&link);
        QSignalSpy lifecycle(&link, &CanLink::lifecycleChanged);
        QString error;
        QVERIFY2(link.openAsync(virtualSettings(QStringLiteral("link-lifecycle")), {}, {}, {}, &error),
                 qPrintable(error));
        QCOMPARE(lifecycle.count(), 1);
        QVERIFY(link.isOpening());
        QVERIFY(!link.isConnected());
        QCOMPARE(link.description(), QString());

        // Opening and closing both refuse another open.
        QVERIFY(!link.openAsync(virtualSettings(QStringLiteral("link-lifecycle")), {}, {}, {}, &error));
        QCOMPARE(error, QStringLiteral("CAN 连接操作正在进行中"));
        QCOMPARE(events.events, QStringList{QStringLiteral("error:CAN 连接操作正在进行中@")});
        events.events.clear();

        QTRY_VERIFY(link.isConnected());
        QCOMPARE(lifecycle.count(), 2);
        QVERIFY(!link.description().isEmpty());
        QCOMPARE(events.events, QStringList{QStringLiteral("connected:1")});
        events.events.clear();

        // An open of a connected session link closes it and must wait for the thread's end.
        QVERIFY(!link.openAsync(virtualSettings(QStringLiteral("link-lifecycle")), {}, {}, {}, &error));
        QCOMPARE(error, QStringLiteral("请等待 CAN 通道断开后再连接"));
        QVERIFY(link.isClosing());
        QVERIFY(!link.isConnected());
        QCOMPARE(lifecycle.count(), 3);
        QCOMPARE(events.events, (QStringList{QStringLiteral("connected:0"),
                                             QStringLiteral("error:请等待 CAN 通道断开后再连接@")}));
        QVERIFY(!link.openAsync(virtualSettings(QStringLiteral("link-lifecycle")), {}, {}, {}, &error));
        QCOMPARE(error, QStringLiteral("CAN 连接操作正在进行中"));

        QTRY_VERIFY(!link.isClosing());
        QCOMPARE(lifecycle.count(), 4);
        QCOMPARE(link.description(), QStringLiteral("CAN 未连接"));
        QVERIFY2(link.openAsync(virtualSettings(QStringLiteral("link-lifecycle")), {}, {}, {}, &error),
                 qPrintable(error));
        QTRY_VERIFY(link.isConnected());
        link.close();
        QCOMPARE(events.only(QStringLiteral("connected:")),
                 (QStringList{QStringLiteral("connected:0"), QStringLiteral("connected:1"),
                              QStringLiteral("connected:0")}));
        QTRY_VERIFY(!link.isClosing());
    }

    void sessionRefusalClosesTheLinkWithItsText()
    {
        CanLink link;
        LinkRecorder events(&link);
        CanSettings settings;
        settings.adapter = QStringLiteral("SocketCAN");
        settings.channel = QStringLiteral("can0");
        QVERIFY(link.openAsync(settings, {}, {}, {}));
        QTRY_COMPARE(events.only(QStringLiteral("error:")).size(), 1);
        const QString text = events.only(QStringLiteral("error:")).constFirst();
        // Without CAN support in the kernel the socket itself fails; with it, can0 is missing.
        QVERIFY2(text.startsWith(QStringLiteral("error:无法创建 CAN 套接字: "))
                     || text.startsWith(QStringLiteral("error:没有 CAN 接口 can0: ")),
                 qPrintable(text));
        QVERIFY(text.endsWith(u'@'));
        QVERIFY(!link.isConnected());
        QVERIFY(!link.isOpening());
        QVERIFY(events.only(QStringLiteral("connected:")).isEmpty());
        QTRY_VERIFY(!link.isClosing());
        QCOMPARE(link.description(), QStringLiteral("CAN 未连接"));
    }

    void cyclesOnTheVirtualBusEndCleanly()
    {
        auto link = std::make_unique<CanLink>();
        for (int i = 0; i < 3; ++i) {
            QVERIFY(link->openAsync(virtualSettings(QStringLiteral("link-cycles")), {}, {}, {}));
            QTRY_VERIFY(link->isConnected());
            link->close();
            QTRY_VERIFY(!link->isClosing());
        }
        // Closed while its session still opens.
        QVERIFY(link->openAsync(virtualSettings(QStringLiteral("link-cycles")), {}, {}, {}));
        QSignalSpy connected(link.get(), &Link::connectedChanged);
        link->close();
        QVERIFY(link->isClosing());
        QTRY_VERIFY(!link->isClosing());
        QCOMPARE(connected.count(), 0);
        QVERIFY(!link->isConnected());

        // Destroyed while its session closes: nothing reaches it afterwards.
        QVERIFY(link->openAsync(virtualSettings(QStringLiteral("link-cycles")), {}, {}, {}));
        QTRY_VERIFY(link->isConnected());
        link->close();
        link.reset();
        QTest::qWait(50);
        QTRY_VERIFY(!virtualCanBusNames().contains(QStringLiteral("link-cycles")));
    }
};

TMSL_TEST_GUILESS_MAIN(TestCanLinkOpen)
#include "tst_can_link.moc"
