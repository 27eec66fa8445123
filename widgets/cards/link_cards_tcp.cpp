/*
 * Drives the TCP card in one of two forms: a single endpoint typed into its own fields, as client
 * or server, or a list of client targets taken from the project and handled through a dialog. The
 * sessions list runs parallel to targets, with one entry kept when there are none, and an index
 * names the same connection in both. connectEndpoint builds a link, sets its parser, stores it and
 * registers it before starting it. Link signals come back with that index and link, and are
 * ignored once the session holds another link. Teardown goes through dropLink, and
 * refreshConnectionUi then redraws the card and emits connectionChanged.
 */
#include "widgets/cards/link_cards.h"

#include "comm/comm_hub.h"
#include "comm/links/tcp_client_link.h"
#include "comm/links/tcp_server_link.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/combo/combo_box.h"
#include "kit/edit/line_edit.h"
#include "kit/label/label.h"
#include "kit/spin/spin_box.h"
#include "runtime/runtime_context.h"

#include <QDialog>
#include <QGridLayout>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace tmsl {

namespace {

// Returns the static by reference, so the setter below assigns to it and toggleConnection reads
// the same variable.
TcpConnectionsDialogOpener &dialogOpener()
{
    static TcpConnectionsDialogOpener opener = nullptr;
    return opener;
}

} // namespace

// Until this has been called, the button of a card with targets does nothing, because
// toggleConnection skips a null opener.
void setTcpConnectionsDialogOpener(TcpConnectionsDialogOpener opener)
{
    dialogOpener() = opener;
}

TcpConfigCardWidget::TcpConfigCardWidget(const WidgetMeta &meta, QWidget *parent) : LinkCardBase(meta, parent)
{
    // One empty session must exist from the start: without targets, currentLink, endpointChanged
    // and refreshConnectionUi call sessions.first() without checking for an empty list.
    sessions.append(Session{});
    // Read before apply first calls setFixedWidth, which overwrites the minimum width. apply goes
    // back to this value when the card has no targets.
    plainButtonWidth = connectButton->minimumWidth();
    modeCombo = new LumoraQt::ComboBox(this);
    addValueItems(modeCombo, enumOptions(meta, u"defaultMode"));
    modeCombo->hide();
    hostEdit = new LumoraQt::LineEdit(this);
    hostEdit->hide();
    portSpin = new LumoraQt::SpinBox(this);
    portSpin->setRange(1, 65535);
    portSpin->hide();
    connect(modeCombo, &LumoraQt::ComboBox::currentIndexChanged, this, [this] {
        // Server mode may leave the host empty, and connectEndpoint hands it to listen as it is.
        // Client mode refuses an empty host, so it gets no placeholder.
        hostEdit->setPlaceholderText(isServer() ? QStringLiteral("0.0.0.0") : QString());
        endpointChanged();
    });
    connect(hostEdit, &QLineEdit::textChanged, this, &TcpConfigCardWidget::endpointChanged);
    connect(portSpin, &QSpinBox::valueChanged, this, &TcpConfigCardWidget::endpointChanged);
}

TcpConfigCardWidget::~TcpConfigCardWidget()
{
    // Done here because a virtual call made later, from a base destructor, would no longer reach
    // the overrides of this class.
    detach();
}

// With targets there is no single link to speak for the card, so the answer is null even while
// some of them are connected.
Link *TcpConfigCardWidget::currentLink() const
{
    return hasTargets() ? nullptr : sessions.first().link;
}

// Targets are clients whatever the hidden mode box says. Without targets, index 1, the second mode
// option, means server.
bool TcpConfigCardWidget::isServer() const
{
    return targets.isEmpty() && modeCombo->currentIndex() == 1;
}

// Gives 0 for idle, 1 for a link that is not connected yet, 2 for connected and 3 for no link but
// a stored error. A present link outranks an error, so a session with both reads as 1 or 2.
int TcpConfigCardWidget::connectionState(int index) const
{
    // The dialog may still hold an index of sessions an apply has since rebuilt.
    if (!validIndex(index))
        return 0;
    const Session &session = sessions.at(index);
    if (session.link)
        return session.link->isConnected() ? 2 : 1;
    return session.error.isEmpty() ? 0 : 3;
}

QString TcpConfigCardWidget::sessionError(int index) const
{
    return validIndex(index) ? sessions.at(index).error : QString();
}

// Null stands for an unknown index as well as for a session without a link, so a handler that
// compares the result with its own link also rejects a stale index.
Link *TcpConfigCardWidget::sessionLink(int index) const
{
    return validIndex(index) ? sessions.at(index).link : nullptr;
}

// Does nothing if the session already has a link, so a second call cannot replace a running one.
// The link is started last, when the session, hub, poller and signal handlers are in place to
// receive what it reports.
void TcpConfigCardWidget::connectEndpoint(int index)
{
    RuntimeContext *ctx = context();
    if (!ctx || !validIndex(index) || sessions.at(index).link)
        return;
    TcpTarget target;
    if (hasTargets()) {
        target = targets.at(index);
    } else {
        target.host = hostEdit->text().trimmed();
        target.port = portSpin->value();
    }
    const bool server = isServer();
    Link *link = nullptr;
    if (server) {
        link = new TcpServerLink(this);
    } else if (target.host.isEmpty()) {
        const QString text = translated("TCP 参数无效: 请填写服务器地址");
        notifyError(translated("TCP 错误"), text, 4000);
        // No link was stored yet, so this only records the text and redraws; connectionState then
        // gives 3.
        finishDisconnect(index, text);
        return;
    } else {
        // 5. A target keeps its project address as identity, so routes written against it still
        // match after an address edit for the run. The parser is chosen below, before the hub
        // hears of the link, so a master is made only for a Modbus mode.
        link = new TcpClientLink(this, hasTargets() ? projectEndpoints.at(index) : QString(),
                                 Link::MasterCreation::WithModbusParser);
    }
    QString error;
    if (!configureParser(link, &error)) {
        // Neither the session nor the hub knows the link at this point, so a plain delete is
        // enough. For a target the reason is kept in the session without a notice.
        delete link;
        if (!hasTargets())
            notifyError(translated("解析模式无效"), error, 4000);
        finishDisconnect(index, error);
        return;
    }
    // A fresh Session also wipes the error of the last attempt. It has to be stored before the
    // link starts, since the handlers drop a signal whose link is not the one in the session.
    sessions[index] = Session{link, QString()};
    ctx->hub()->addLink(link, widgetId());
    // Each target polls by its own map file, with the link itself as the key that dropLink later
    // passes to removeLinkCard.
    if (hasTargets()) {
        if (ModbusPoller *poller = ctx->modbusPoller())
            poller->setLinkCard(link, link, pollingSettings(targetMapFile(target)));
    } else {
        updatePolling();
    }
    connect(link, &Link::connectedChanged, this,
            [this, index, link](bool isConnected) { onConnectedChanged(index, link, isConnected); });
    connect(link, &Link::errorOccurred, this,
            [this, index, link](const QString &message) { onErrorOccurred(index, link, message); });
    refreshConnectionUi(index);
    if (server) {
        auto *serverLink = static_cast<TcpServerLink *>(link);
        // Writes the client count straight to the card, for example the description followed by "·
        // 3 台设备". The check keeps a link that has left the session from writing there.
        connect(serverLink, &TcpServerLink::clientCountChanged, this, [this, serverLink](int count) {
            if (currentLink() == serverLink)
                setConnectedUi(true, translated("%1 · %2 台设备").arg(serverLink->description()).arg(count), QString());
        });
        // A failed listen is known at once from the return value. finishDisconnect then deletes
        // the link, so serverLink must not be used after it.
        if (!serverLink->listen(target.host, quint16(target.port), &error)) {
            notifyError(translated("监听失败"), error, 4000);
            finishDisconnect(index, error);
        }
    } else {
        // The outcome is not known here; it arrives through connectedChanged or errorOccurred.
        static_cast<TcpClientLink *>(link)->connectTo(target.host, quint16(target.port));
    }
}

QString TcpConfigCardWidget::targetMapFile(const TcpTarget &target) const
{
    // As effectiveTcpTargetMap gives it, with the card's own file read once for all targets.
    return target.modbusMapFile.isEmpty() ? cardMapFile() : target.modbusMapFile;
}

// The empty reason brings the state back to 0 instead of 3. Without a link nothing happens, and
// the text of an earlier failure stays.
void TcpConfigCardWidget::disconnectEndpoint(int index)
{
    if (validIndex(index) && sessions.at(index).link)
        finishDisconnect(index, QString());
}

// Takes the whole batch or none of it: edits go into a copy that replaces targets only after every
// check has passed. Returns an empty string on success, otherwise the text to show. projectTargets
// and projectEndpoints stay untouched, as the edits hold for the run only.
QString TcpConfigCardWidget::setTargetAddresses(const QMap<int, TcpTarget> &changes)
{
    // The dialog may still hold indexes of targets an apply has since replaced.
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        if (it.key() < 0 || it.key() >= targets.size())
            return translated("连接配置已更改");
    }
    QList<TcpTarget> copy = targets;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // A live link would go on using the old address, so one connected or connecting target
        // among the changes refuses the batch.
        if (sessionLink(it.key()))
            return translated("请先断开要修改的连接。");
        TcpTarget &target = copy[it.key()];
        target.host = it.value().host;
        target.port = it.value().port;
        target.modbusMapFile = it.value().modbusMapFile;
    }
    const QString problem = normalizeTcpTargets(copy);
    if (!problem.isEmpty())
        return problem;
    const QList<TcpTarget> before = targets;
    targets = copy;
    for (auto it = changes.cbegin(); it != changes.cend(); ++it) {
        // Compared after normalizing, so an entry that ends up as it was keeps its failure text;
        // only a real change clears it.
        if (targets.at(it.key()) != before.at(it.key()) && validIndex(it.key())) {
            sessions[it.key()].error.clear();
            refreshConnectionUi(it.key());
        }
    }
    return QString();
}

// With targets the button never connects anything itself; it only opens the dialog, which works
// through the index methods above.
void TcpConfigCardWidget::toggleConnection()
{
    // 1. The button also cancels an attempt.
    if (!hasTargets()) {
        if (sessions.first().link)
            disconnectEndpoint(0);
        else
            connectEndpoint(0);
        return;
    }
    // 2. One dialog at most.
    if (manager)
        return;
    if (TcpConnectionsDialogOpener opener = dialogOpener())
        manager = opener(this);
}

// Redraws the card from the sessions. With targets it shows a sum, for example "已连接 2/5" for five
// targets with two connected; otherwise it shows the state of the single session. The index
// matters only for the signal at the end.
void TcpConfigCardWidget::refreshConnectionUi(int index)
{
    if (hasTargets()) {
        int connectedCount = 0;
        bool anyLink = false;
        for (const Session &session : std::as_const(sessions)) {
            anyLink = anyLink || session.link;
            if (session.link && session.link->isConnected())
                ++connectedCount;
        }
        // Made anew only when the count or the language changed: every attempt and every answer
        // of a "连接全部" comes here.
        const quint64 generation = translationGeneration();
        if (summary.generation != generation || summary.connected != connectedCount
            || summary.targets != targets.size() || summary.status.isNull()) {
            if (summary.generation != generation || summary.manage.isNull())
                summary.manage = translated("连接管理…");
            summary.status = translated("已连接 %1/%2")
                                 .arg(QString::number(connectedCount), QString::number(targets.size()));
            summary.generation = generation;
            summary.connected = connectedCount;
            summary.targets = targets.size();
        }
        const QString &status = summary.status;
        const QString &manage = summary.manage;
        // Most of a target's changes leave the summary as it is shown; setting it again would
        // flip the button's text and back for every attempt of a "连接全部".
        if (connected != (connectedCount > 0) || status != statusText || !detailText.isEmpty()
            || connectButton->text() != manage) {
            showConnectedState(connectedCount > 0, status, QString());
            // Set after showConnectedState, which may have put its own caption on the button.
            if (connectButton->text() != manage)
                connectButton->setText(manage);
        }
        // The targets share one parser choice, so it stays locked while at least one of them has a
        // link, connected or not.
        parserCombo->setEnabled(!anyLink);
    } else {
        const Session &session = sessions.first();
        switch (connectionState(0)) {
        case 2:
            setConnectedUi(true, session.link->description(), QString());
            break;
        case 1:
            setConnectedUi(false, translated("连接中..."), QString());
            // Comes after setConnectedUi so that this caption is the one that stays; a click in
            // this state drops the link.
            connectButton->setText(translated("取消"));
            break;
        case 3:
            setConnectedUi(false, translated("连接失败"), session.error);
            break;
        default:
            setConnectedUi(false, translated("未连接"), session.error);
            break;
        }
        setFieldsEnabled(!session.link);
    }
    // Sent even when the card's own face did not change, so a listener still learns that this
    // index may have.
    Q_EMIT connectionChanged(index);
}

// Ends a session with a reason: empty leaves it idle, any other text marks it failed. It also
// serves attempts that never got as far as storing a link.
void TcpConfigCardWidget::finishDisconnect(int index, const QString &reason)
{
    if (!validIndex(index))
        return;
    dropLink(index);
    sessions[index].error = reason;
    refreshConnectionUi(index);
}

// Takes the link out of the session, hub and poller and deletes it, leaving the error and the
// display to the caller. The index must be valid, and targets must still be in the form under
// which the link was made, since hasTargets() decides how polling is undone.
void TcpConfigCardWidget::dropLink(int index)
{
    Link *link = std::exchange(sessions[index].link, nullptr);
    if (!link)
        return;
    // 2. The session no longer holds the link, so what closing reports is ignored.
    link->close();
    if (RuntimeContext *ctx = context()) {
        // The hub and the poller must let go of the pointer before the delete below.
        ctx->hub()->removeLink(link);
        if (hasTargets() && ctx->modbusPoller())
            ctx->modbusPoller()->removeLinkCard(link);
    }
    delete link;
    if (!hasTargets())
        updatePolling();
}

// Editing the endpoint clears the failure shown for the old one. With no error to clear it returns
// early, so ordinary typing causes no redraw.
void TcpConfigCardWidget::endpointChanged()
{
    if (hasTargets() || sessions.first().link || sessions.first().error.isEmpty())
        return;
    sessions.first().error.clear();
    refreshConnectionUi(0);
}

void TcpConfigCardWidget::setFieldsEnabled(bool enabled)
{
    modeCombo->setEnabled(enabled);
    hostEdit->setEnabled(enabled);
    portSpin->setEnabled(enabled);
    parserCombo->setEnabled(enabled);
}

void TcpConfigCardWidget::closeManager()
{
    if (manager)
        manager->reject();
}

// The connections dialog must not stay open over a card that is no longer shown.
void TcpConfigCardWidget::hideEvent(QHideEvent *event)
{
    LinkCardBase::hideEvent(event);
    closeManager();
}

void TcpConfigCardWidget::onConnectedChanged(int index, Link *link, bool isConnected)
{
    if (sessionLink(index) != link)
        return;
    // Success also removes the error left by an earlier failure on the same link.
    if (isConnected) {
        sessions[index].error.clear();
        refreshConnectionUi(index);
        return;
    }
    // A server that stops listening says so through its own calls; nothing to check.
    if (qobject_cast<TcpClientLink *>(link))
        queueDisconnectCheck(index, link);
}

void TcpConfigCardWidget::onErrorOccurred(int index, Link *link, const QString &message)
{
    if (sessionLink(index) != link)
        return;
    // 1. Failures of a target while connecting are shown by the connections dialog.
    if (!hasTargets() || link->isConnected())
        notifyError(translated("TCP 错误"), message, 4000);
    // An error on a link that is still connected is only notified. Otherwise the message is stored
    // first, so that the queued check finds it as the reason for the disconnect.
    if (!link->isConnected()) {
        sessions[index].error = message;
        if (qobject_cast<TcpClientLink *>(link))
            queueDisconnectCheck(index, link);
    }
}

// Deferring also keeps the link from being deleted inside its own signal. A lost connection may
// queue this twice, once for the error and once for the state; the second run finds the link gone
// and stops.
void TcpConfigCardWidget::queueDisconnectCheck(int index, Link *link)
{
    // The socket may still be on its way to another state; decide once the event loop has run.
    QPointer<Link> guard(link);
    QTimer::singleShot(0, this, [this, index, guard] {
        // The guard covers a link deleted in the meantime, as casting null gives null. The session
        // check covers one that was replaced.
        auto *client = qobject_cast<TcpClientLink *>(guard.data());
        if (!client || sessionLink(index) != client || client->isConnecting() || client->isConnected())
            return;
        const QString error = sessions.at(index).error;
        finishDisconnect(index, error.isEmpty() ? translated("远端已断开") : error);
    });
}

void TcpConfigCardWidget::apply()
{
    const QList<TcpTarget> newTargets = clientTcpTargets(properties());
    // 2. Equal lists keep the run's address edits and sessions.
    if (newTargets != projectTargets) {
        // The dialog works with indexes into the old list, so it goes before the list does.
        closeManager();
        // Must run while targets still holds the old list, because dropLink asks hasTargets() how
        // the link was registered with the poller.
        for (int i = 0; i < sessions.size(); ++i)
            dropLink(i);
        projectTargets = newTargets;
        projectEndpoints.clear();
        for (const TcpTarget &target : std::as_const(projectTargets))
            projectEndpoints.append(target.endpoint());
        targets = newTargets;
        // Keeps the rule of at least one session: no targets give one entry, three targets give
        // three.
        sessions = QList<Session>(std::max<qsizetype>(1, targets.size()));
    }
    titleLabel->setText(text("title"));
    // A value that differs fires the editor's change signal, so endpointChanged may clear an old
    // failure here.
    selectValue(modeCombo, text("defaultMode"));
    hostEdit->setText(text("defaultHost"));
    portSpin->setValue(integer("defaultPort"));
    resetParserSelection();
    updatePolling();
    RuntimeContext *ctx = context();
    // Links survive to this point only if the target list stayed equal. Their polling settings are
    // sent again because the properties behind them may have changed.
    if (hasTargets() && ctx && ctx->modbusPoller()) {
        for (int i = 0; i < sessions.size(); ++i) {
            if (Link *link = sessions.at(i).link)
                ctx->modbusPoller()->setLinkCard(link, link, pollingSettings(targetMapFile(targets.at(i))));
        }
    }
    const bool compact = text("displayMode") == QStringView(u"简洁");
    QList<ShownField> fields;
    if (!hasTargets()) {
        fields.append({translated("模式"), modeCombo});
        fields.append({translated("地址"), hostEdit});
        fields.append({translated("端口"), portSpin});
    }
    if (!compact)
        fields.append({translated("解析模式"), parserCombo});
    // Compact with targets leaves no field rows at all, so the card shrinks to a strip.
    const bool strip = hasTargets() && compact;
    // Making the captions costs more than the rest of an apply, and most applies (a title, the
    // asset folder, a Modbus setting) leave the rows as they are.
    const bool relayout = !fieldsShown || fields != shownFields || strip != shownStrip;
    if (relayout) {
        clearFields();
        // In compact mode no row takes the parser box, so it has to be hidden explicitly.
        parserCombo->hide();
        for (const ShownField &field : std::as_const(fields))
            addField(field.caption, field.editor);
        shownFields = fields;
        shownStrip = strip;
        fieldsShown = true;
    } else {
        // As addField would measure them, in the captions' font of now.
        for (qsizetype row = 0; row < fieldLabels.size(); ++row) {
            LumoraQt::LumoraLabelBase *label = fieldLabels.at(row);
            // The caption's own width, capped at 80 pixels: 60 stays 60, while 130 becomes 80.
            label->setMinimumWidth(std::min(label->fontMetrics().horizontalAdvance(fields.at(row).caption), 80));
        }
    }
    // Must come before the width is set, since it may change the button's text and sizeHint()
    // measures that text.
    refreshConnectionUi(0);
    connectButton->setFixedWidth(hasTargets() ? connectButton->sizeHint().width() : plainButtonWidth);
    if (!relayout) {
        updateMinimumHeight();
    } else if (strip) {
        finishStrip(1);
        fieldGrid->setAlignment(connectButton, Qt::AlignRight | Qt::AlignVCenter);
    } else {
        finishFields();
    }
}

void TcpConfigCardWidget::onAttached()
{
    keepConnection(connect(connectButton, &QAbstractButton::clicked, this, &TcpConfigCardWidget::toggleConnection));
    LinkCardBase::onAttached();
    refreshConnectionUi(0);
}

void TcpConfigCardWidget::onDetached()
{
    closeManager();
    // The session entries stay and only lose their link and error, so the list keeps its length
    // and still matches projectTargets.
    for (int i = 0; i < sessions.size(); ++i) {
        dropLink(i);
        sessions[i].error.clear();
    }
    // 3. Address edits last for one run.
    targets = projectTargets;
    LinkCardBase::onDetached();
    refreshConnectionUi(0);
}

} // namespace tmsl
