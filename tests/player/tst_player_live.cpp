// The player window running a project live against real devices on loopback: the operator presses
// a card's connect button and the bound display shows the device's value on the window. The user
// guide's example projects run the same way, each with the device it plays itself.
#include "player/player_window.h"

#include "comm/modbus/modbus_slave.h"
#include "core/document/project.h"
#include "runtime/runtime_surface.h"
#include "tests/player/player_widgets.h"
#include "tests/support/modbus_peer.h"
#include "tests/support/mosquitto_broker.h"
#include "tests/support/screen_pixels.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/cards/link_cards.h"
#include "widgets/controls/button_widgets.h"
#include "widgets/controls/edit_widgets.h"

#include "kit/button/button.h"
#include "kit/edit/line_edit.h"
#include "kit/toggle/switch_button.h"

#include <QGraphicsView>
#include <QImage>
#include <QJsonArray>
#include <QLabel>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTest>

#include <memory>

using namespace tmsl;
using namespace tmsl::test;

namespace {

const QColor kLow(0x1e, 0x88, 0xe5);
const QColor kHigh(0xe5, 0x39, 0x35);

QJsonArray lowThenHigh()
{
    return QJsonArray{QJsonObject{{"color", kLow.name()}}, QJsonObject{{"min", 500}, {"color", kHigh.name()}}};
}

// A large value display bound as given, coloured blue below 500 and red from 500.
QJsonObject displayNode(const QString &id, const QJsonObject &binding)
{
    QJsonObject node = widgetNode(id, "NumericDisplay", geometryOf(20, 200, 300, 160), {},
                                  QJsonObject{{"displayStyle", "数值"}, {"fontSize", 72}, {"decimals", "0"},
                                              {"colorRanges", lowThenHigh()}});
    node.insert("binding", binding);
    return node;
}

// The widget's rectangle on the window, through the view's scale.
QRect rectOnWindow(PlayerWindow &window, QWidget *widget)
{
    QGraphicsView *view = window.canvasView();
    const QRect onSurface(widget->mapTo(window.surface(), QPoint(0, 0)), widget->size());
    const QRect onViewport = view->mapFromScene(QRectF(onSurface)).boundingRect();
    return QRect(view->viewport()->mapTo(&window, onViewport.topLeft()), onViewport.size());
}

// Publishes a retained message as the device does; empty on success, else why not.
QString publishRetained(quint16 port, const QString &topic, const QString &payload)
{
    if (QStandardPaths::findExecutable(QStringLiteral("mosquitto_pub")).isEmpty())
        return QStringLiteral("mosquitto_pub is not installed");
    QProcess publisher;
    publisher.start(QStringLiteral("mosquitto_pub"), {QStringLiteral("-h"), QStringLiteral("127.0.0.1"),
                                                       QStringLiteral("-p"), QString::number(port), QStringLiteral("-r"),
                                                       QStringLiteral("-t"), topic, QStringLiteral("-m"), payload});
    if (!publisher.waitForFinished(5000)) {
        publisher.kill();
        publisher.waitForFinished();
        return QStringLiteral("mosquitto_pub hangs");
    }
    return publisher.exitCode() == 0 ? QString() : QString::fromLocal8Bit(publisher.readAllStandardError());
}

// An example project as the guide ships it, running live in a shown window; null with the
// loader's sentence when it does not load.
std::unique_ptr<PlayerWindow> runExample(const QString &name, QString *error)
{
    Project project;
    if (!Project::load(QStringLiteral(TMSL_EXAMPLES_DIR "/") + name, &project, error))
        return nullptr;
    auto window = std::make_unique<PlayerWindow>(project, nullptr, true);
    window->show();
    if (!QTest::qWaitForWindowExposed(window.get())) {
        *error = QStringLiteral("the window is not shown");
        return nullptr;
    }
    return window;
}

// The operator's start of an example: the server card's button, then the client card's; false
// when either stays unconnected.
bool connectServerThenClient(TcpConfigCardWidget *server, TcpConfigCardWidget *client)
{
    for (TcpConfigCardWidget *card : {server, client}) {
        QTest::mouseClick(card->connectButtonWidget(), Qt::LeftButton);
        if (!QTest::qWaitFor([card] { return card->isConnectedUi(); }, 5000))
            return false;
    }
    return true;
}

// The examples listen on fixed loopback ports; empty when the port is free, else why not.
QString portTaken(quint16 port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, port) ? QString() : QStringLiteral("port %1 is taken").arg(port);
}

QString shownValue(QWidget *display)
{
    auto *label = display->findChild<QLabel *>(QStringLiteral("numericDisplayValue"));
    return label ? label->text() : QString();
}

} // namespace

class TstPlayerLive : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aModbusRegisterReachesTheWindow()
    {
        WidgetFactoryScope factory;
        ModbusPeer device;
        const quint16 port = freeTcpPort();
        QString reason;
        if (!device.startTcp(port, &reason))
            QSKIP(qPrintable(reason));

        const QJsonObject card{{"defaultHost", "127.0.0.1"}, {"defaultPort", int(port)}, {"defaultParser", "modbus_tcp"}};
        Project project = projectOf({widgetNode("tcp1", "TcpConfigCard", geometryOf(20, 20, 360, 160), {}, card),
                                     displayNode("n1", QJsonObject{{"parseMode", "Modbus"},
                                                                   {"sourceCardId", "tcp1"},
                                                                   {"mbRegIndex", ModbusPeer::kRegisterStart}})},
                                    800, 600);
        PlayerWindow window(project, nullptr, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *tcp = qobject_cast<TcpConfigCardWidget *>(playerWidget(window, "tcp1"));
        QWidget *display = playerWidget(window, "n1");
        QVERIFY(tcp && display);
        QCOMPARE(pixelsNear(window.grab().toImage(), rectOnWindow(window, display), kHigh), 0);

        tcp->connectButtonWidget()->click();
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(window.grab().toImage(), rectOnWindow(window, display), kHigh) > 200, 10000);
        QVERIFY(!device.requests().isEmpty());
    }

    void aRetainedMqttMessageReachesTheWindow()
    {
        WidgetFactoryScope factory;
        MosquittoBroker broker;
        QString reason;
        if (!broker.start(&reason))
            QSKIP(qPrintable(reason));
        const QString topic = QStringLiteral("player/live/temp");
        reason = publishRetained(broker.openPort, topic, QStringLiteral("temp=1000"));
        if (reason.contains(QStringLiteral("not installed")))
            QSKIP(qPrintable(reason));
        QVERIFY2(reason.isEmpty(), qPrintable(reason));

        const QJsonObject card{{"defaultHost", "127.0.0.1"},
                               {"defaultPort", int(broker.openPort)},
                               {"defaultParser", "line"},
                               {"defaultSubscribe", topic}};
        Project project = projectOf(
            {widgetNode("mq", "MqttConfigCard", geometryOf(20, 20, 360, 170), {}, card),
             displayNode("n1", QJsonObject{{"parseMode", "键值匹配"}, {"key", "temp"}, {"sourceCardId", "mq"}})},
            800, 600);
        PlayerWindow window(project, nullptr, true);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto *mqtt = qobject_cast<MqttConfigCardWidget *>(playerWidget(window, "mq"));
        QWidget *display = playerWidget(window, "n1");
        QVERIFY(mqtt && display);
        QCOMPARE(pixelsNear(window.grab().toImage(), rectOnWindow(window, display), kHigh), 0);

        mqtt->connectButtonWidget()->click();
        QTRY_VERIFY_WITH_TIMEOUT(pixelsNear(window.grab().toImage(), rectOnWindow(window, display), kHigh) > 200, 10000);
    }

    // The operator starts the device's server, connects the client, types a number and presses
    // Enter: the device answers and the numeric display shows the number.
    void theRoundTripExampleShowsTheTypedNumber()
    {
        WidgetFactoryScope factory;
        QString reason = portTaken(47631);
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        const std::unique_ptr<PlayerWindow> running = runExample(QStringLiteral("tcp_round_trip.qdsn"), &reason);
        QVERIFY2(running, qPrintable(reason));
        PlayerWindow &window = *running;
        auto *device = qobject_cast<TcpConfigCardWidget *>(playerWidget(window, "device"));
        auto *client = qobject_cast<TcpConfigCardWidget *>(playerWidget(window, "client"));
        auto *edit = dynamic_cast<LineEditWidget *>(playerWidget(window, "setEdit"));
        QWidget *display = playerWidget(window, "setView");
        QVERIFY(device && client && edit && display);

        QVERIFY(connectServerThenClient(device, client));

        for (const char *typed : {"12.5", "-3", "0", "12.5"}) {
            edit->lineEdit()->setFocus();
            edit->lineEdit()->selectAll();
            QTest::keyClicks(edit->lineEdit(), QString::fromLatin1(typed));
            QTest::keyClick(edit->lineEdit(), Qt::Key_Return);
            QTRY_COMPARE_WITH_TIMEOUT(shownValue(display), QString::fromLatin1(typed), 5000);
        }
    }

    // The reader, the project's own simulated slave, is read only while the operator's switch is on.
    void theCardReaderExampleIsReadOnlyWhenSwitchedOn()
    {
        WidgetFactoryScope factory;
        QString reason = portTaken(47632);
        if (!reason.isEmpty())
            QSKIP(qPrintable(reason));
        const std::unique_ptr<PlayerWindow> running = runExample(QStringLiteral("card_reader.qdsn"), &reason);
        QVERIFY2(running, qPrintable(reason));
        PlayerWindow &window = *running;
        auto *reader = qobject_cast<TcpConfigCardWidget *>(playerWidget(window, "reader"));
        auto *master = qobject_cast<TcpConfigCardWidget *>(playerWidget(window, "master"));
        auto *readSwitch = dynamic_cast<ToggleSwitchWidget *>(playerWidget(window, "readSwitch"));
        QWidget *display = playerWidget(window, "cardView");
        QVERIFY(reader && master && readSwitch && display);
        const QString waiting = shownValue(display);

        QVERIFY(connectServerThenClient(reader, master));
        ModbusSlave *slave = reader->simulatedSlave();
        QVERIFY(slave);
        // Switched off, the master asks nothing: two periods of the example pass unanswered.
        QTest::qWait(2200);
        QCOMPARE(slave->status(), QStringLiteral("从站 1 · 应答 0"));
        QCOMPARE(shownValue(display), waiting);

        QVERIFY(!readSwitch->isChecked());
        QTest::mouseClick(readSwitch->switchButton(), Qt::LeftButton);
        QVERIFY(readSwitch->isChecked());
        QTRY_COMPARE_WITH_TIMEOUT(shownValue(display), QStringLiteral("12345678"), 5000);

        QTest::mouseClick(readSwitch->switchButton(), Qt::LeftButton);
        QVERIFY(!readSwitch->isChecked());
        // A reply in flight may still land; after that the count stands.
        QTest::qWait(1200);
        const QString stopped = slave->status();
        QTest::qWait(2200);
        QCOMPARE(slave->status(), stopped);
    }
};

TMSL_TEST_MAIN(TstPlayerLive)
#include "tst_player_live.moc"
