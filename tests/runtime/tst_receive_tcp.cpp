/*
 * Follows one data point from a line on a loopback TCP socket, through the link and the hub, into
 * the context's project data. The sample is checked for its scaled value and its source, then
 * watched as it ages and as the connection drops. Losing the connection changes the problem text
 * but leaves the quality Old. The link is a local object, so it leaves the hub before it goes out
 * of scope.
 */
#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "core/document/project.h"
#include "runtime/runtime_context.h"
#include "tests/support/loopback_tcp_peer.h"
#include "tests/support/test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace tmsl;
using tmsl::test::LoopbackTcpPeer;

class TestReceiveTcp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aLineFromTheDeviceReachesThePointAndAges()
    {
        LoopbackTcpPeer peer;
        QVERIFY(peer.port() != 0);
        Project project;
        project.widgets = QJsonArray{QJsonObject{{"id", "tcp1"}, {"type", "TcpConfigCard"}, {"properties", QJsonObject()}}};
        // The text 253 becomes 25.3 through the expression, and 500 ms without a new value turns
        // the sample from Valid to Old.
        project.logic = QJsonDocument::fromJson(R"({"points": [{"name": "temp", "staleAfterMs": 500,
            "binding": {"parseMode": "键值匹配", "key": "temp", "expression": "value / 10"}}]})").object();
        RuntimeContext context;
        context.configureData(project);
        context.setActive(true);

        const QString target = QStringLiteral("127.0.0.1:%1").arg(peer.port());
        TcpClientLink link(nullptr, target);
        context.hub()->addLink(&link, "tcp1");
        link.connectTo("127.0.0.1", peer.port());
        QVERIFY(peer.waitForClient());
        QTRY_VERIFY(link.isConnected());

        QVERIFY(peer.write("temp=253\n"));
        QTRY_COMPARE(context.projectData()->sample("temp").quality, DataQuality::Valid);
        const DataPointSample sample = context.projectData()->sample("temp");
        QCOMPARE(sample.value.toDouble(), 25.3);
        QCOMPARE(sample.source.linkId, QString("tcp1"));
        QVERIFY(sample.source.streamId != 0);
        QVERIFY(link.ownsStream(sample.source.streamId));

        // Nothing more is written, so only time can change the quality.
        QTRY_COMPARE_WITH_TIMEOUT(context.projectData()->sample("temp").quality, DataQuality::Old, 2000);

        peer.dropClient();
        QTRY_COMPARE(context.projectData()->sample("temp").problem,
                     QStringLiteral("等待原来源 tcp1 / %1 重新送达数据").arg(target));
        QCOMPARE(context.projectData()->sample("temp").quality, DataQuality::Old);
        context.hub()->removeLink(&link);
    }
};

TMSL_TEST_MAIN(TestReceiveTcp)
#include "tst_receive_tcp.moc"
