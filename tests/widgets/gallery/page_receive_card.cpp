/*
 * Shows two receive cards: one as built by the factory with nothing attached, and one attached to
 * a runtime context and filled with traffic. The traffic is simulated by emitting the hub's
 * signals directly, and the two TCP links are not asked to connect; they supply the data sources
 * that the events carry. The running card must be attached before the first signal, since a Qt
 * signal reaches only receivers already connected.
 */
#include "gallery_pages.h"

#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "core/protocol/message.h"
#include "runtime/runtime_context.h"
#include "widgets/cards/data_recv_card.h"
#include "widgets/widget_factory.h"

#include <QCheckBox>
#include <QHBoxLayout>

namespace tmsl::gallery {

namespace {

// A running card fed through the hub: a connect event, received and sent text, a wire chunk, a
// decoded record, a rejected frame, a HEX frame and an error, with the wire chunk selected.
DataRecvCardWidget *runningCard(QWidget *page)
{
    // Context, links and card have the page as parent, so they live on after this function, which
    // returns the card alone.
    auto *context = new RuntimeContext(page);
    CommHub *hub = context->hub();
    auto *textLink = new TcpClientLink(page, QStringLiteral("192.168.1.20:502"));
    textLink->setParser(QStringLiteral("line"), {});
    hub->addLink(textLink, QStringLiteral("tcp1"));
    auto *hexLink = new TcpClientLink(page, QStringLiteral("192.168.1.21:502"));
    hexLink->setParser(QStringLiteral("hex"), {});
    hub->addLink(hexLink, QStringLiteral("tcp2"));
    // Read after addLink, which is where the links are given the ids tcp1 and tcp2.
    const DataSource text = textLink->dataSource();
    const DataSource hex = hexLink->dataSource();

    auto *card = qobject_cast<DataRecvCardWidget *>(
        buildHmiWidget(QStringLiteral("DataRecvCard"), QJsonObject{{"title", "接收监视 · Traffic"}}, page, {}));
    card->attach(context);
    // Set before the events, so the choice is already in force when the wire chunk arrives.
    card->wireBytesChoice()->setChecked(true);
    Q_EMIT hub->linkConnected(QStringLiteral("192.168.1.20:502"), text);
    Q_EMIT hub->bytesSent("READ?\r\n", text);
    Q_EMIT hub->wireReceived("temp=25.0\r\n", text);
    Q_EMIT hub->rawReceived("temp=25.0\r\n", text);
    Message message;
    message.insert(QStringLiteral("temp"), 25.0);
    Q_EMIT hub->messageReceived(message, text);
    // From here events of the second link mix with those of the first, told apart by their data
    // source.
    Q_EMIT hub->rawReceived(QByteArray::fromHex("aa5503011a2b55aa"), hex);
    Q_EMIT hub->frameRejected(FrameNotice{FrameNotice::ChecksumMismatch, QByteArray::fromHex("aa550c0102030405"), 8, 12},
                              hex);
    Q_EMIT hub->linkError(QStringLiteral("连接被对方关闭 Connection closed by peer"), text);
    card->flushLog();
    // Lines count from zero: the connect event is 0, the sent text 1 and the wire chunk 2. An
    // event emitted ahead of the chunk would shift this index.
    card->selectLine(2);
    return card;
}

} // namespace

QWidget *receiveCardPage()
{
    auto *page = new QWidget;
    auto *layout = new QHBoxLayout(page);
    HmiWidget *design = buildHmiWidget(QStringLiteral("DataRecvCard"), {}, page, {});
    design->setFixedSize(350, 250);
    layout->addWidget(design, 0, Qt::AlignTop);
    DataRecvCardWidget *running = runningCard(page);
    running->setFixedSize(620, 300);
    layout->addWidget(running, 0, Qt::AlignTop);
    page->resize(1010, 320);
    return page;
}

} // namespace tmsl::gallery
