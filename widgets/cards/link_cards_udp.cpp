/*
 * Drives the UDP card around a single link that is created on attach and retired on detach. In
 * between, the button opens and closes that same object, so its place in the hub lasts while the
 * socket comes and goes. The link's signals lead to refreshState, which reads the link afresh and
 * locks the editors while it is open.
 */
#include "widgets/cards/link_cards.h"

#include "comm/comm_hub.h"
#include "comm/links/udp_link.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "runtime/runtime_context.h"

#include <QHBoxLayout>

#include <utility>

namespace tmsl {

UdpConfigCardWidget::UdpConfigCardWidget(const WidgetMeta &meta, QWidget *parent) : LinkCardBase(meta, parent)
{
    localPortSpin = new LumoraQt::SpinBox(this);
    localPortSpin->setRange(0, 65535);
    // QSpinBox shows this text in place of its minimum, so port 0 reads as "自动".
    localPortSpin->setSpecialValueText(translated("自动"));
    localPortSpin->hide();

    // Puts host and port into one widget, so that addField can take both as the editor of a single
    // row.
    remoteRow = new QWidget(this);
    remoteHostEdit = new LumoraQt::LineEdit(remoteRow);
    remoteHostEdit->setPlaceholderText(translated("留空则回复最后发送方"));
    remotePortSpin = new LumoraQt::SpinBox(remoteRow);
    remotePortSpin->setRange(1, 65535);
    auto *remoteLayout = new QHBoxLayout(remoteRow);
    remoteLayout->setContentsMargins(0, 0, 0, 0);
    // 4 px rather than 6: at the card's start width the port box keeps its arrows and the host
    // field just holds "127.0.0.1".
    remoteLayout->setSpacing(4);
    // Spare width is shared 3 to 1 between host and port: of 80 extra pixels the host gets 60.
    remoteLayout->addWidget(remoteHostEdit, 3);
    remoteLayout->addWidget(remotePortSpin, 1);
    remoteRow->hide();
}

UdpConfigCardWidget::~UdpConfigCardWidget()
{
    detach();
}

// Null while the card is not attached.
Link *UdpConfigCardWidget::currentLink() const
{
    return link;
}

// Rebuilds the rows each time but does not reopen the link. New addresses and ports are read at
// the next click that opens it.
void UdpConfigCardWidget::apply()
{
    // 1. The editors follow the properties, also during a run.
    titleLabel->setText(text("title"));
    localPortSpin->setValue(integer("defaultLocalPort"));
    remoteHostEdit->setText(text("defaultHost"));
    remotePortSpin->setValue(integer("defaultPort"));
    resetParserSelection();
    updatePolling();
    clearFields();
    parserCombo->hide();
    addField(translated("本地端口"), localPortSpin);
    addField(translated("远程"), remoteRow);
    if (text("displayMode") != QStringView(u"简洁"))
        addField(translated("解析模式"), parserCombo);
    finishFields();
}

// The editors are read at the moment of opening. If open fails, the link object stays, so the next
// click simply tries again.
void UdpConfigCardWidget::toggleConnection()
{
    if (!link)
        return;
    if (link->isConnected()) {
        link->close();
        return;
    }
    // 2. The title names the protocol and stays as it is in every language.
    if (!configureParser(link))
        return;
    QString error;
    if (!link->open(quint16(localPortSpin->value()), remoteHostEdit->text(), remotePortSpin->value(), &error))
        notifyError(QStringLiteral("UDP"), error, 4000);
}

// Also runs after detaching, when link is null; the card then shows the unconnected state with its
// editors enabled.
void UdpConfigCardWidget::refreshState()
{
    const bool isConnected = link && link->isConnected();
    localPortSpin->setEnabled(!isConnected);
    remoteHostEdit->setEnabled(!isConnected);
    remotePortSpin->setEnabled(!isConnected);
    parserCombo->setEnabled(!isConnected);
    setConnectedUi(isConnected, isConnected ? link->description() : translated("未连接"), QString());
}

void UdpConfigCardWidget::onAttached()
{
    RuntimeContext *ctx = context();
    if (!ctx)
        return;
    // Without a context no link is made, and toggleConnection and onDetached both allow for that
    // null.
    link = new UdpLink(this);
    ctx->hub()->addLink(link, property("tmslWidgetId").toString());
    keepConnection(connect(connectButton, &QAbstractButton::clicked, this, &UdpConfigCardWidget::toggleConnection));
    // Both signals may share one slot because refreshState ignores their arguments and asks the
    // link itself.
    keepConnection(connect(link, &Link::connectedChanged, this, &UdpConfigCardWidget::refreshState));
    keepConnection(connect(link, &Link::canSendChanged, this, &UdpConfigCardWidget::refreshState));
    keepConnection(connect(link, &Link::errorOccurred, this,
                           [this](const QString &message) { notifyError(QStringLiteral("UDP"), message, 4000); }));
    LinkCardBase::onAttached();
}

void UdpConfigCardWidget::onDetached()
{
    // The member is cleared before the link is retired, so a refreshState called during the
    // retirement already sees no link.
    if (link)
        retireLink(std::exchange(link, nullptr));
    LinkCardBase::onDetached();
    refreshState();
}

} // namespace tmsl
