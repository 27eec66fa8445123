// A reading from a device on loopback, through the card's link and the hub, to a bound widget of
// a project running live on a surface: one row per transport.
#include "core/document/project.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/runtime/recording_widget.h"
#include "tests/runtime/runtime_harness.h"
#include "tests/support/json_text.h"
#include "tests/support/test_main.h"

#include <QTest>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Used as a test data column, so the values need the metatype declaration that follows the
// namespace.
enum class E2eTransport { Tcp, Serial, Mqtt, Can };

// Maps a row's transport to its loopback peer, owned by the caller; null comes back only for a
// value outside the enumeration.
std::unique_ptr<TransportPeer> e2ePeer(E2eTransport transport)
{
    switch (transport) {
    case E2eTransport::Tcp:
        return std::make_unique<TcpTransportPeer>();
    case E2eTransport::Serial:
        return std::make_unique<SerialTransportPeer>();
    case E2eTransport::Mqtt:
        return std::make_unique<MqttTransportPeer>();
    case E2eTransport::Can:
        // This id has to match the canId "123" of the can row, which is therefore hexadecimal
        // text.
        return std::make_unique<CanTransportPeer>(0x123);
    }
    return nullptr;
}

} // namespace

// Must stand at global scope and before the first addColumn or QFETCH of the type, as the macro
// specialises a Qt template.
Q_DECLARE_METATYPE(E2eTransport)

class TestE2eReceive : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void aDeviceReadingReachesTheBoundWidget_data()
    {
        QTest::addColumn<E2eTransport>("transport");
        QTest::addColumn<QJsonObject>("binding");
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<QVariant>("value");

        // Shared by the two line based rows: "temp=253\n" yields 253 for the key, and 253 / 10
        // gives 25.3.
        const QJsonObject keyValue = objectFromJson(R"({"parseMode": "键值匹配", "key": "temp", "expression": "value / 10"})");
        QTest::newRow("tcp") << E2eTransport::Tcp << keyValue << QByteArray("temp=253\n") << QVariant(25.3);
        QTest::newRow("serial") << E2eTransport::Serial << keyValue << QByteArray("temp=253\n") << QVariant(25.3);
        QTest::newRow("mqtt") << E2eTransport::Mqtt << objectFromJson(R"({"parseMode": "JSON路径", "jsonPath": "a.b"})")
                              << QByteArray(R"({"a":{"b":7}})") << QVariant(7);
        // The signal is 16 bits with the low byte first: FD 00 is 0x00FD = 253, and 253 / 10 gives
        // 25.3. The explicit length keeps the zero byte, which would otherwise end the string.
        QTest::newRow("can") << E2eTransport::Can
                             << objectFromJson(R"({"parseMode": "CAN信号", "canId": "123", "canBitLength": 16,
                                              "expression": "value / 10"})")
                             << QByteArray("\xFD\x00", 2) << QVariant(25.3);
    }
    void aDeviceReadingReachesTheBoundWidget()
    {
        QFETCH(E2eTransport, transport);
        QFETCH(QJsonObject, binding);
        QFETCH(QByteArray, payload);
        QFETCH(QVariant, value);

        RecordingFactory factory;
        RunningProject running;
        std::unique_ptr<TransportPeer> peer = e2ePeer(transport);
        const QString cardType = peer->cardType();
        // The card takes its properties from the peer, so the peer is created before the project
        // is built, though it starts later.
        running.build(projectOf({widgetNode("card1", cardType, {}, {}, peer->cardProperties()),
                                 boundNode("n1", "NumericDisplay", binding)}));
        RecordingWidget *display = factory.widget("n1");
        QVERIFY(display);
        // A bound widget without any reading yet is waiting, which is not a problem to report.
        QCOMPARE(display->bindingStatus(), HmiWidget::BindingStatus::Waiting);
        QCOMPARE(display->problem(), QString());

        QString reason;
        // A transport that cannot start on this machine skips its row instead of failing it.
        if (!peer->start(&reason))
            QSKIP(qPrintable(reason));
        // The raw pointer is taken before the move empties the owner; from then on the peers list
        // of the running project owns the peer.
        TransportPeer *started = peer.get();
        running.peers.push_back(std::move(peer));
        QVERIFY2(started->connectLink(running.context()->hub(), "card1", &reason), qPrintable(reason));
        QVERIFY2(started->deliver(payload, &reason), qPrintable(reason));

        // The reading arrives through the event loop, so the check polls for up to 5 s. Exactly
        // one value is expected for one payload.
        QTRY_COMPARE_WITH_TIMEOUT(display->values.size(), 1, 5000);
        QCOMPARE(display->bindingStatus(), HmiWidget::BindingStatus::Live);
        // QCOMPARE allows for rounding between doubles, which suits a result such as 25.3.
        QCOMPARE(display->values.first().toDouble(), value.toDouble());
        QCOMPARE(display->values.first(), value);
    }
};

TMSL_TEST_MAIN(TestE2eReceive)
#include "tst_e2e_receive.moc"
