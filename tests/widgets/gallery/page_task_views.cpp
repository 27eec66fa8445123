/*
 * Takes pictures of two task dialogs, the periodic sending list and the TCP connections list, and
 * stacks them on a page. Each picture function builds its own links or servers, drives them until
 * the rows show different states, grabs the window and takes everything down again. The page
 * therefore keeps pixmaps only. Dialogs are deleted before the objects they were opened on, and
 * that order has to be kept.
 */
#include "gallery_pages.h"

#include "comm/comm_hub.h"
#include "core/document/project.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_surface.h"
#include "tests/comm/support/script_link.h"
#include "tests/support/never_accepting_listener.h"
#include "tests/support/test_support.h"
#include "widgets/cards/link_cards.h"
#include "widgets/views/periodic_task_view.h"
#include "widgets/views/tcp_connections_view.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QTableWidget>
#include <QTcpServer>
#include <QVBoxLayout>


namespace tmsl::gallery {

namespace {

// Waits for the dialog's fade-in, then takes the picture of the window it covers.
QPixmap pictureOf(QWidget &window, QWidget *dialog)
{
    LumoraQt::test::processEventsUntil([dialog] { return !dialog->graphicsEffect(); }, 1000);
    QCoreApplication::processEvents();
    return window.grab();
}

QPixmap periodicTasksPicture()
{
    // Locals are destroyed in reverse order, so the sender goes first, then the links, and the hub
    // it was built on last.
    CommHub hub;
    ScriptLink plc;
    ScriptLink meter;
    // Both links are set connected before the jobs ask the hub for its send targets.
    plc.setConnected(true);
    meter.setConnected(true);
    hub.addLink(&plc, QStringLiteral("PLC"));
    hub.addLink(&meter, QStringLiteral("仪表"));
    PeriodicSender sender(&hub);
    EncodedCommand command;
    command.kind = EncodedCommand::Bytes;
    command.payload = "READ 40001\r\n";
    QString error;
    // One job to both links, one whose later inputs are invalid, one to the PLC only.
    sender.start(QStringLiteral("heartbeat"), QStringLiteral("心跳"), command, QStringLiteral("文本"),
                 hub.sendTargets(command), 1000, {}, &error, {});
    int rounds = 0;
    sender.start(QStringLiteral("setpoint"), QStringLiteral("下发设定值"), command, QStringLiteral("文本"),
                 hub.sendTargets(command), 20, {}, &error, [&rounds]() -> CommandResult {
                     // The first call returns a command; from the second on there is no command,
                     // only an error text, so those rounds are skipped. The counter is captured by
                     // reference and has to outlive the job, which stopAll() ends before the
                     // function returns.
                     if (++rounds < 2) {
                         EncodedCommand again;
                         again.kind = EncodedCommand::Bytes;
                         again.payload = "SET 21.5\r\n";
                         return CommandResult{again, QString()};
                     }
                     return CommandResult{std::nullopt, QStringLiteral("输入“温度设定”不是有效数字")};
                 });
    EncodedCommand plcOnly = command;
    plcOnly.target = {QStringLiteral("PLC"), QString()};
    sender.start(QStringLiteral("poll"), QStringLiteral("轮询状态字"), plcOnly, QStringLiteral("文本"),
                 hub.sendTargets(plcOnly), 250, {}, &error, {});
    // Index 1 is the setpoint job. At one round every 20 ms, its first call succeeds and the next
    // three are skipped, so the condition is met after roughly 80 ms, well inside the limit of
    // 2000 ms.
    LumoraQt::test::processEventsUntil([&sender] { return sender.tasks().size() == 3 && sender.tasks().at(1).skipped > 2; }, 2000);

    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(1000, 760);
    window.show();
    openPeriodicTasks(&sender, &window);
    auto *dialog = window.findChild<QWidget *>(QStringLiteral("periodicTasksDialog"));
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("periodicTasksTable"));
    table->selectRow(1);
    const QPixmap picture = pictureOf(window, dialog);
    // Stops the jobs and deletes the dialog while the sender still exists.
    sender.stopAll();
    delete dialog;
    return picture;
}

QJsonObject targetRow(const QString &name, quint16 port)
{
    return QJsonObject{{"name", name}, {"host", "127.0.0.1"}, {"port", int(port)}};
}

QPixmap tcpConnectionsPicture()
{
    // Every state on loopback: a listener that takes the connection, a port nobody listens on and a
    // listener that never accepts.
    QTcpServer live;
    // Port 0 lets the system choose a free port, which is read back with serverPort() for the
    // first target.
    live.listen(QHostAddress::LocalHost, 0);
    const quint16 refused = test::freeTcpPort();
    test::NeverAcceptingListener stuck;
    QString error;
    stuck.start(&error);

    QWidget window;
    window.setAttribute(Qt::WA_DontShowOnScreen);
    window.resize(920, 760);
    window.show();
    auto *surface = new RuntimeSurface(&window);
    surface->resize(920, 760);
    Project project;
    project.canvasWidth = 900;
    project.canvasHeight = 700;
    // The order of the targets matters: their positions 0 to 3 are the indexes used below for
    // connecting, for reading states and for the address override.
    project.widgets = QJsonArray{QJsonObject{
        {"id", "card"},
        {"type", "TcpConfigCard"},
        {"geometry", QJsonObject{{"x", 10}, {"y", 10}, {"w", 360}, {"h", 60}}},
        {"properties", QJsonObject{{"title", "多设备"},
                                   {"tcpTargets", QJsonArray{targetRow("1 号泵站 PLC", live.serverPort()),
                                                             targetRow("流量计", refused),
                                                             targetRow("阀门控制器", stuck.port()),
                                                             targetRow("备用网关", 4001)}}}}}};
    surface->build(project, true);
    surface->show();
    TcpConfigCardWidget *card = nullptr;
    for (HmiWidget *widget : surface->widgets()) {
        if (auto *tcp = qobject_cast<TcpConfigCardWidget *>(widget))
            card = tcp;
    }
    // Without a card there is nothing to open the dialog on, so the window is grabbed as it is.
    if (!card)
        return window.grab();
    // The project's address of the spare gateway was changed for this run.
    card->setTargetAddresses({{3, TcpTarget{QStringLiteral("备用网关"), QStringLiteral("127.0.0.1"), 4002, {}}}});
    ConnectionsDialog *dialog = openTcpConnectionsDialog(card);
    card->connectEndpoint(0);
    card->connectEndpoint(1);
    card->connectEndpoint(2);
    // Waits for the accepted and the refused target only. The third connects to a listener that
    // never accepts, so waiting for it to settle would use up the 3 seconds.
    LumoraQt::test::processEventsUntil([card] { return card->connectionState(0) == 2 && card->connectionState(1) == 3; }, 3000);
    auto *table = dialog->findChild<QTableWidget *>(QStringLiteral("tcpConnectionRows"));
    table->selectRow(3);
    const QPixmap picture = pictureOf(window, dialog);
    // The dialog was opened on the card, and the card belongs to the surface, so the dialog goes
    // before the surface is cleared.
    delete dialog;
    surface->clear();
    return picture;
}

} // namespace

QWidget *taskViewsPage()
{
    auto *page = new QWidget;
    auto *layout = new QVBoxLayout(page);
    // The braces evaluate from left to right, so the periodic picture is finished and its window
    // gone before the TCP one starts.
    for (const QPixmap &picture : {periodicTasksPicture(), tcpConnectionsPicture()}) {
        auto *label = new QLabel(page);
        label->setPixmap(picture);
        layout->addWidget(label, 0, Qt::AlignTop);
    }
    return page;
}

} // namespace tmsl::gallery
