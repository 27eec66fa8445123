/*
 * Arranges send cards in text, HEX and CAN mode, a log box and a running surface on one page. The
 * HEX card and the log box share a context that holds a frame template, while the text and CAN
 * cards stay unattached. The running surface is separate: it has its own project, connects to a
 * loopback peer and is driven by clicking its buttons. Building the page therefore runs the event
 * loop and can take several seconds if a state is not reached.
 */
#include "gallery_pages.h"

#include "core/document/project.h"
#include "kit/edit/line_edit.h"
#include "kit/button/button.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/loopback_tcp_peer.h"
#include "widgets/cards/link_cards.h"
#include "widgets/cards/data_send_card.h"
#include "widgets/data/log_box.h"
#include "widgets/widget_factory.h"

#include <QGridLayout>
#include <QJsonArray>
#include <QJsonObject>
#include <QTest>

namespace tmsl::gallery {

namespace {

// A context whose project has one HEX send template "t" with two writable fields.
RuntimeContext *templateContext(QWidget *page)
{
    auto *context = new RuntimeContext(page);
    Project project;
    // The key "t" is what the HEX card names in sendFrameTemplateId, so the two must stay equal.
    project.frameTemplates = QJsonObject{
        {"t", QJsonObject{{"name", "状态帧"},
                          {"parser", "hex"},
                          {"parserConfig", QJsonObject{{"header", "AA"},
                                                       {"footer", ""},
                                                       {"fixedLength", 6},
                                                       {"fields", QJsonArray{QJsonArray{"温度", 1, 2, "uint16"},
                                                                             QJsonArray{"mode", 3, 1, "uint8"}}}}}}}};
    context->configureData(project);
    return context;
}

HmiWidget *cardAt(QGridLayout *grid, int row, int column, const char *type, const QJsonObject &properties,
                  RuntimeContext *context, QSize size)
{
    // The grid must already be the layout of a widget, because that widget becomes the card's
    // parent. The type must be one the factory can build, as the result is used directly. A null
    // context leaves the card unattached.
    HmiWidget *widget = buildHmiWidget(QString::fromLatin1(type), properties, grid->parentWidget(), {});
    widget->setFixedSize(size);
    if (context)
        widget->attach(context);
    grid->addWidget(widget, row, column, Qt::AlignLeft | Qt::AlignTop);
    return widget;
}

// A running surface: a TCP card connected to a loopback peer and a send card repeating "PING"
// every second, caught after its first frame.
QWidget *periodicSurface(QWidget *page)
{
    // Owned by the page, so the peer keeps listening after this function returns and the
    // connection in the surface keeps its other end.
    auto *peer = new test::LoopbackTcpPeer(page);
    auto *surface = new RuntimeSurface(page);
    const auto node = [](const QString &id, const QString &type, int x, const QJsonObject &properties) {
        return QJsonObject{{"id", id},
                           {"type", type},
                           {"geometry", QJsonObject{{"x", x}, {"y", 0}, {"w", 420}, {"h", 150}}},
                           {"properties", properties}};
    };
    Project project;
    project.canvasWidth = 860;
    project.canvasHeight = 160;
    // The send card finds its link through commandTargetId, which repeats the id of the TCP card.
    // Two nodes 420 wide at x 0 and 440 fill the canvas width of 860. The port is read from the
    // peer, as it is known only at run time.
    project.widgets = QJsonArray{
        node("tcp1", "TcpConfigCard", 0, {{"defaultHost", "127.0.0.1"}, {"defaultPort", int(peer->port())}}),
        node("send", "DataSendCard", 440,
             {{"title", "周期发送 · Periodic"}, {"commandTargetId", "tcp1"}, {"sendIntervalMs", 1000}})};
    surface->build(project, true);
    LinkCardBase *tcp = nullptr;
    DataSendCardWidget *send = nullptr;
    for (HmiWidget *widget : surface->widgets()) {
        // Keeps the first match of each type; later widgets do not replace it.
        tcp = tcp ? tcp : qobject_cast<LinkCardBase *>(widget);
        send = send ? send : qobject_cast<DataSendCardWidget *>(widget);
    }
    if (tcp && send) {
        // The link is connected before the send button is clicked, since the send card needs a
        // target to send to. Each wait runs the event loop for up to 3 seconds, and its result is
        // dropped, so a timeout changes the picture but does not stop the page.
        tcp->connectButtonWidget()->click();
        // The picture shows the state reached; the card tests check the connection itself.
        (void)QTest::qWaitFor([tcp] { return tcp->isConnectedUi(); }, 3000);
        send->inputLine()->setText(QStringLiteral("PING"));
        // The click starts the repetition. The wait below ends once the button's text has turned
        // into the one for stopping it.
        send->sendButtonWidget()->click();
        (void)QTest::qWaitFor([send] { return send->sendButtonWidget()->text() == QStringLiteral("停止周期发送"); }, 3000);
    }
    return surface;
}

} // namespace

QWidget *sendCardPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);
    RuntimeContext *context = templateContext(page);
    cardAt(grid, 0, 0, "DataSendCard", {{"title", "文本发送 · Text"}}, nullptr, QSize(420, 150));
    // Attached to the context, so that the template id can be looked up in the project configured
    // there.
    auto *hex = qobject_cast<DataSendCardWidget *>(cardAt(
        grid, 0, 1, "DataSendCard", {{"commandMode", "HEX"}, {"sendFrameTemplateId", "t"}, {"commandTargetId", "tcp1"}},
        context, QSize(420, 150)));
    hex->inputLine()->setText("01 02 03");
    cardAt(grid, 1, 0, "DataSendCard", {{"commandMode", "CAN"}, {"commandTargetId", "can"}, {"commandEndpoint", "CAN0"}},
           nullptr, QSize(420, 150));
    auto *log = qobject_cast<LogBoxWidget *>(cardAt(grid, 1, 1, "LogBox", {}, context, QSize(420, 200)));
    // One entry for each level used here. The later ones also carry markup characters and a line
    // break, to show how the box treats them as text.
    log->appendLog(QStringLiteral("[tcp1] 已连接: 192.168.1.20:502"), QStringLiteral("ok"));
    log->appendLog(QStringLiteral("[tcp1] 警告: 响应超时 Reply timed out"), QStringLiteral("warn"));
    log->appendLog(QStringLiteral("[tcp1] 错误: 连接被拒绝"), QStringLiteral("error"));
    log->appendLog(QStringLiteral("[tcp1/192.168.1.20:502] temp=25.0, ok=True"), QStringLiteral("info"));
    log->appendLog(QStringLiteral("[slave] 写 HR100 = 7 <b>literal</b>"), QStringLiteral("sent"));
    log->appendLog(QStringLiteral("系统 System\nsecond line"), QStringLiteral("system"));
    QWidget *running = periodicSurface(page);
    running->setFixedSize(860, 160);
    grid->addWidget(running, 2, 0, 1, 2, Qt::AlignLeft | Qt::AlignTop);
    page->resize(880, 580);
    return page;
}

} // namespace tmsl::gallery
