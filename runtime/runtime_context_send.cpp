// The send half of the runtime context: confirmation, route resolution, targets and submission.

#include "comm/can/can_link.h"
#include "comm/link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/can/can_frame.h"
#include "core/document/route_resolution.h"
#include "core/text/error_text.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "kit/edit/text_edit.h"
#include "kit/label/label.h"
#include "runtime/app_dialog.h"
#include "runtime/hmi_widget.h"
#include "runtime/periodic_sender.h"
#include "runtime/runtime_context.h"

#include <QPushButton>
#include <QScopeGuard>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

namespace tmsl {

namespace {

bool sendSameTarget(const SendTarget &a, const SendTarget &b)
{
    return a.link.data() == b.link.data() && a.endpoint == b.endpoint && a.session == b.session;
}

// DataRoute's comparison through string views: QString's own goes through the ordering comparison.
bool sendSameRoute(const DataRoute &a, const DataRoute &b)
{
    return QStringView(a.linkId) == QStringView(b.linkId) && QStringView(a.endpoint) == QStringView(b.endpoint);
}

// The line of the summary that says what goes out, by kind of command.
QString sendOperationText(const EncodedCommand &command, const QString &label)
{
    switch (command.kind) {
    case EncodedCommand::S7Write:
    case EncodedCommand::Modbus:
        return CommandEncoder::describe(command, label).simplified();
    case EncodedCommand::Bytes:
        if (!command.frameParts.isEmpty())
            return translated("HEX · %1 帧 · %2 字节").arg(command.frameParts.size()).arg(command.payload.size());
        return translated("%1 · %2 字节").arg(translated(label)).arg(command.payload.size());
    case EncodedCommand::Can:
        return translated("CAN 报文 %1").arg(command.can.canId);
    case EncodedCommand::RawCanFrame:
        return translated("CAN 报文 %1 · %2 字节")
            .arg(Can::idText(command.canFrame.id, command.canFrame.extended))
            .arg(command.canFrame.data.size());
    }
    return {};
}

} // namespace

// What a confirmed or direct single send, or a periodic start, needs when it runs: built by
// requestSend, run at once or held by the confirmation dialog's finished handler.
struct RuntimeContext::SendAction {
    QPointer<HmiWidget> widget;
    // Its route is the resolved one.
    EncodedCommand command;
    // As computed at request time; a single send refuses when they changed since.
    CommandTargets targets;
    QString label;
    int intervalMs = 0;
    std::optional<CommandEncoder::ReplyExpectation> expectation;
    RebuildFunction rebuild;
    DoneCallback done;
};

qsizetype RuntimeContext::CommandTargets::count() const
{
    return sendTargets.size() + localSlaves.size() + (s7Session != 0 ? 1 : 0);
}

bool operator==(const RuntimeContext::CommandTargets &a, const RuntimeContext::CommandTargets &b)
{
    if (a.sendTargets.size() != b.sendTargets.size() || a.localSlaves.size() != b.localSlaves.size()
        || a.s7Session != b.s7Session)
        return false;
    for (qsizetype i = 0; i < a.sendTargets.size(); ++i) {
        if (!sendSameTarget(a.sendTargets.at(i), b.sendTargets.at(i)))
            return false;
    }
    for (qsizetype i = 0; i < a.localSlaves.size(); ++i) {
        if (a.localSlaves.at(i).data() != b.localSlaves.at(i).data())
            return false;
    }
    return true;
}

AppDialog *RuntimeContext::confirmationDialog() const
{
    return m_confirmationDialog.data();
}

void RuntimeContext::requestSend(HmiWidget *widget, const CommandResult &result, bool confirm, bool showDetails,
                                 const QString &label, DoneCallback done, int intervalMs, RebuildFunction rebuild)
{
    // 1. One confirmation at a time; every other request meanwhile is dropped without a word.
    if (m_confirmationDialog)
        return;

    // 2. Periodic sends never wait for replies.
    const bool waits = widget && intervalMs == 0 && widget->waitsForReply();

    // 3.
    if (intervalMs > 0 && (!m_active || (widget && widget->isPeriodicSending())))
        return;

    // 4. A failed result is reported by dispatch.
    if (!result.command || (!confirm && intervalMs <= 0 && !waits)) {
        if (send(result) && done)
            done();
        return;
    }

    // 5.
    EncodedCommand command = *result.command;
    std::optional<CommandEncoder::ReplyExpectation> expectation;
    QString error;
    if (waits) {
        expectation = CommandEncoder::replyExpectation(widget->properties(), &error);
        if (!expectation) {
            notify(tr("提示"), error, NotifyType::Error, 2000);
            return;
        }
        // One frame answers one request: a cyclic CAN command goes out once.
        if (command.kind == EncodedCommand::Can)
            command.can.cycleMs = 0;
    }

    // 6.
    RouteProbe probe;
    if (!resolveCommandRoute(command, &error, probe)) {
        notify(tr("提示"), error, NotifyType::Warning, 2000);
        return;
    }

    // 7.
    if (waits && probe.resolved(command).linkId == DataRoute::Broadcast) {
        notify(tr("提示"), tr("等待设备回复不支持广播发送，请选择具体连接"), NotifyType::Warning, 2000);
        return;
    }

    // 8.
    if (probe.route)
        command.target = std::move(*probe.route);
    CommandTargets targets = probe.targets ? std::move(*probe.targets) : commandTargets(command);

    // 9. A periodic job repeats through the hub only, so an S7 session or a slave does not count.
    const qsizetype count = intervalMs > 0 ? targets.sendTargets.size() : targets.count();
    if (count == 0) {
        if (waits && !confirm) {
            sendResolved(command, targets);
            return;
        }
        notifySendProblem(tr("提示"), tr("没有可发送的目标连接"), NotifyType::Warning, command.target);
        return;
    }

    // 10.
    if (confirm && waits && !replyChannelsAvailable(targets.sendTargets))
        return;

    // 11. to 13.
    SendAction action{widget,  std::move(command), std::move(targets), label, intervalMs, std::move(expectation),
                      std::move(rebuild), std::move(done)};
    if (!confirm) {
        runSendAction(action);
        return;
    }
    openConfirmation(widget, std::move(action), showDetails);
}

QString RuntimeContext::confirmationDetails(const SendAction &action) const
{
    const EncodedCommand &command = action.command;
    const QString part = tr("发送目标\n%1\n\n发送内容\n%2");
    QStringList parts;
    if (command.kind == EncodedCommand::Can) {
        // Each CAN channel builds its own frame from its signal set, so every target gets its part.
        for (const SendTarget &target : action.targets.sendTargets) {
            auto *link = qobject_cast<CanLink *>(target.link.data());
            if (!link)
                continue;
            QString error;
            const std::optional<CanLink::Prepared> prepared = link->prepare(command.can, &error);
            QString content = error;
            if (prepared) {
                content = Can::frameLine(prepared->frame);
                if (!prepared->writtenMask.isEmpty())
                    content += u'\n' + CommandEncoder::describe(command, action.label);
                if (action.intervalMs <= 0 && prepared->cycle > 0)
                    content += u'\n' + tr("循环周期 %1 ms").arg(prepared->cycle);
            }
            parts.append(part.arg(target.label(), content));
        }
    } else {
        parts.append(part.arg(commandTargetLabels(command, action.targets).join(QLatin1Char('\n')),
                              CommandEncoder::describe(command, action.label)));
    }
    if (!command.inputValues.isEmpty())
        parts.append(tr("输入值\n%1").arg(CommandEncoder::inputValuesText(command, true)));
    if (!command.sendNotice.isEmpty())
        parts.append(command.sendNotice);
    return parts.join(QStringLiteral("\n\n"));
}

void RuntimeContext::openConfirmation(HmiWidget *widget, SendAction action, bool showDetails)
{
    // 1. and 2.
    auto *dialog = new AppDialog(tr("确认下发"), visibleWindow(widget));
    dialog->setObjectName(QStringLiteral("sendConfirmationDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    const EncodedCommand &command = action.command;
    const bool hasInputs = !command.inputValues.isEmpty();
    dialog->setPreferredSize(showDetails ? QSize(520, 440) : hasInputs ? QSize(480, 350) : QSize(460, 275));

    // 3.
    QString question = tr("确定发送这条命令吗？");
    if (action.intervalMs > 0) {
        question = tr("确定每 %1 ms 发送一次吗？").arg(action.intervalMs);
        if (action.rebuild)
            question += QLatin1Char('\n') + tr("确认后发送首轮，后续每轮读取当时的输入值。");
    }
    auto *questionLabel = new LumoraQt::BodyLabel(question, dialog->widget());
    questionLabel->setWordWrap(true);
    dialog->viewLayout()->addWidget(questionLabel);

    // 4. and 5.
    QString detailsText;
    if (!showDetails) {
        auto *summary = new LumoraQt::BodyLabel(
            tr("发送目标 %1\n操作 %2")
                .arg(commandTargetLabels(command, action.targets).join(QLatin1Char('\n')),
                     sendOperationText(command, action.label)),
            dialog->widget());
        summary->setTextFormat(Qt::PlainText);
        summary->setWordWrap(true);
        summary->setObjectName(QStringLiteral("sendConfirmationSummary"));
        dialog->viewLayout()->addWidget(summary);
        if (hasInputs)
            detailsText = CommandEncoder::inputValuesText(command, false);
    } else {
        detailsText = confirmationDetails(action);
    }

    // 6.
    if (showDetails || hasInputs) {
        auto *details = new LumoraQt::PlainTextEdit(dialog->widget());
        details->setObjectName(QStringLiteral("sendConfirmationDetails"));
        details->setAccessibleName(tr("下发详情"));
        details->setReadOnly(true);
        details->setTabChangesFocus(true);
        details->setPlainText(detailsText);
        dialog->viewLayout()->addWidget(details, 1);
    }

    // 7. A stray Enter must not send: Cancel is the default.
    dialog->yesButton()->setText(tr("确认发送"));
    dialog->yesButton()->setDefault(false);
    dialog->yesButton()->setAutoDefault(false);
    dialog->cancelButton()->setDefault(true);
    dialog->cancelButton()->setAutoDefault(true);

    // 8. The handler owns the action; a dialog the context has dropped (deactivation) runs nothing.
    m_confirmationDialog = dialog;
    connect(dialog, &QDialog::finished, this, [this, dialog, action = std::move(action)](int result) {
        if (m_confirmationDialog.data() != dialog)
            return;
        m_confirmationDialog.clear();
        if (result == QDialog::Accepted)
            runSendAction(action);
    });
    dialog->open();
    dialog->cancelButton()->setFocus();
}

void RuntimeContext::runSendAction(const SendAction &action)
{
    // 1.
    HmiWidget *widget = action.widget.data();
    if (!widget || widget->context() != this)
        return;

    // 2. The event loop ran since the request: links may have reconnected or gone.
    if (action.intervalMs < 1) {
        if (!(commandTargets(action.command) == action.targets)) {
            notify(tr("提示"), tr("发送目标已变化，请重新下发"), NotifyType::Warning, 2000);
            return;
        }
        // The point's source may have moved to another device or peer while the dialog was open.
        if (action.command.kind == EncodedCommand::Modbus
            && !widget->properties().value(ModbusWritePoint).toString().isEmpty()) {
            QString error;
            const std::optional<QJsonObject> write =
                pointWriteProperties(widget->properties(), widget->typeName(), &error);
            if (!write || write->value(QStringLiteral("commandTargetId")).toString() != action.command.target.linkId
                || write->value(QStringLiteral("commandEndpoint")).toString() != action.command.target.endpoint) {
                notify(tr("提示"), error.isEmpty() ? tr("发送目标已变化，请重新下发") : error, NotifyType::Warning, 2000);
                return;
            }
        }
        const bool sent = action.expectation
                              ? sendAwaitingReply(action.command, action.targets, *action.expectation)
                              : sendResolved(action.command, action.targets);
        if (sent && action.widget && action.widget->context() == this && action.done)
            action.done();
        return;
    }

    // 3.
    if (!m_active)
        return;
    const QString taskId = widget->property("tmslWidgetId").toString();
    QString taskName =
        widget->text(widget->typeName() == WidgetType::PushButton ? "text" : "title")
            .trimmed();
    if (taskName.isEmpty())
        taskName = taskId;
    DoneCallback wrapper = [self = QPointer<RuntimeContext>(this), guarded = action.widget, done = action.done] {
        if (self && guarded && guarded->context() == self.data() && done)
            done();
    };
    QString error;
    if (!m_periodicSender->start(taskId, taskName, action.command, action.label, action.targets.sendTargets,
                                 action.intervalMs, std::move(wrapper), &error, action.rebuild)
        && !error.isEmpty())
        notify(tr("周期发送"), error, NotifyType::Warning, 2000);
}

bool RuntimeContext::send(const CommandResult &result, QList<QByteArray> *frames)
{
    // The writes of stop rules must go out before the links close.
    return dispatch(result, frames, m_stopping);
}

bool RuntimeContext::sendMomentaryRelease(const CommandResult &result)
{
    // A held jog must stop even when the run stops right after the release.
    return dispatch(result, nullptr, true);
}

bool RuntimeContext::dispatch(const CommandResult &result, QList<QByteArray> *frames, bool trackPending)
{
    // 1.
    if (!result.command) {
        if (!result.error.isEmpty())
            notifySendProblem(tr("提示"), result.error, NotifyType::Error, {});
        return false;
    }

    // 2. The resolver's texts name the card themselves.
    QString error;
    RouteProbe probe;
    probe.mayReadKept = true;
    if (!resolveCommandRoute(*result.command, &error, probe)) {
        notifySendProblem(tr("提示"), error, NotifyType::Warning, {});
        return false;
    }

    // 3. A copy of the command only when the route differs from its own.
    if (probe.ownRoute) {
        if (probe.keptTargets) {
            // A send of a listener meanwhile must leave the list as this loop reads it.
            ++m_keptTargetsReaders;
            const auto release = qScopeGuard([this] { --m_keptTargetsReaders; });
            return dispatchResolved(*result.command, m_lastTargets, frames, trackPending);
        }
        if (probe.targets)
            return dispatchResolved(*result.command, *probe.targets, frames, trackPending);
        return dispatchResolved(*result.command, commandTargets(*result.command), frames, trackPending);
    }
    EncodedCommand command = *result.command;
    command.target = probe.resolved(*result.command);
    if (probe.targets)
        return dispatchResolved(command, *probe.targets, frames, trackPending);
    return dispatchResolved(command, commandTargets(command), frames, trackPending);
}

bool RuntimeContext::dispatchResolved(const EncodedCommand &command, const CommandTargets &targets,
                                      QList<QByteArray> *frames, bool trackPending)
{
    // 4.
    if (trackPending) {
        for (const SendTarget &target : targets.sendTargets) {
            const bool held = std::any_of(m_pendingTargets.cbegin(), m_pendingTargets.cend(),
                                          [&target](const SendTarget &pending) { return sendSameTarget(pending, target); });
            if (!held)
                m_pendingTargets.append(target);
        }
        if (targets.s7Session != 0)
            m_pendingS7Sessions.insert(command.target.linkId, targets.s7Session);
    }

    // 5. to 7. The targets were found just now, and the bookkeeping above runs nothing.
    const bool sent = sendResolved(command, targets, frames, CommHub::TargetList::JustFound);
    if (trackPending && hasPendingWrites() && !m_pendingWriteTimer->isActive())
        m_pendingWriteTimer->start();
    return sent;
}

std::optional<DataRoute> RuntimeContext::resolveCommandRoute(const EncodedCommand &command, QString *error) const
{
    RouteProbe probe;
    if (!resolveCommandRoute(command, error, probe))
        return std::nullopt;
    return probe.resolved(command);
}

bool RuntimeContext::resolveCommandRoute(const EncodedCommand &command, QString *error, RouteProbe &probe) const
{
    // 1. and 2. Modbus commands see the cards as their links run now (a parser switched at run time);
    // the others use the cards as configured, walked once per project.
    const bool modbus = command.kind == EncodedCommand::Modbus;
    const RouteFilter filter = CommandEncoder::sendRouteFilter(command);
    // The route found: the command's own target or the kept one are read in place, every send.
    std::optional<DataRoute> found;
    const DataRoute *route = nullptr;
    bool ownRoute = false;
    if (!modbus && m_resolver) {
        if (m_lastSendRoute && m_lastSendRoute->filter == filter
            && sendSameRoute(m_lastSendRoute->target, command.target)) {
            route = &m_lastSendRoute->route;
            ownRoute = m_lastSendRoute->ownRoute;
        } else {
            found = m_resolver->resolve(filter, command.target, RoutePurpose::Send, error,
                                        ModbusParserChoice::Configured);
            // Refusals are not kept: their texts are made in the language of the moment.
            if (found) {
                ownRoute = command.target == *found;
                m_lastSendRoute = LastSendRoute{filter, command.target, *found, ownRoute};
                route = &m_lastSendRoute->route;
            }
        }
    } else {
        found = resolveProjectRoute(modbus ? activeModbusCards() : m_connectionCards, m_defaultParserType, filter,
                                    command.target, RoutePurpose::Send, error, ModbusParserChoice::Configured);
        ownRoute = found && command.target == *found;
        if (found)
            route = &*found;
    }
    if (!route)
        return false;
    if (ownRoute)
        route = &command.target;
    const auto keepRoute = [&probe, &route, ownRoute] {
        if (!ownRoute)
            probe.route = *route;
    };

    // 3.
    if (route->linkId == DataRoute::Broadcast) {
        probe.ownRoute = ownRoute;
        keepRoute();
        return true;
    }

    // 4. A copy of the command only when the route differs from its own. The kept targets are read
    // in place when they are still the command's (kinds without slaves or sessions of their own);
    // other targets are found in the probe's own place, which a refusal below empties again.
    probe.keptTargets = probe.mayReadKept && ownRoute && !modbus && command.kind != EncodedCommand::S7Write
                        && m_hub->sendTargetsStill(command, m_lastTargets.sendTargets);
    const auto findTargets = [this, &command, route, ownRoute] {
        if (ownRoute)
            return commandTargets(command);
        EncodedCommand retargeted = command;
        retargeted.target = *route;
        return commandTargets(retargeted);
    };
    const CommandTargets &targets = probe.keptTargets ? m_lastTargets : probe.targets.emplace(findTargets());
    const auto refuse = [&probe, error](const QString &text) {
        probe.targets.reset();
        probe.keptTargets = false;
        fail(error, text);
        return false;
    };

    // 5. A local slave table answers reads by itself; a read sent to it would never come back.
    if (modbus && !route->linkId.isEmpty() && targets.sendTargets.isEmpty()
        && CommandEncoder::modbusFunctionSpec(command.modbus.function).kind == CommandEncoder::ModbusFunctionKind::Read
        && !m_hub->modbusSlaves(*route).isEmpty())
        return refuse(tr("本机 Modbus 从站表仅接受写入命令，可直接绑定寄存器取值"));

    // 6. Counted in place: a command mostly goes to one link, and only the first one is named.
    const QList<SendTarget> &sendTargets = targets.sendTargets;
    qsizetype linkCount = 0;
    for (qsizetype i = 0; i < sendTargets.size(); ++i) {
        const Link *link = sendTargets.at(i).link.data();
        if (std::none_of(sendTargets.cbegin(), sendTargets.cbegin() + i,
                         [link](const SendTarget &earlier) { return earlier.link.data() == link; }))
            ++linkCount;
    }
    const Link *firstLink = sendTargets.isEmpty() ? nullptr : sendTargets.front().link.data();

    // 7. An unnamed route may go to one receiver only; broadcasting must be asked for. Until then the
    // route is the probe's.
    bool probeRoute = true;
    if (route->linkId.isEmpty()) {
        if (linkCount + targets.localSlaves.size() > 1)
            return refuse(tr("有多个匹配的发送连接，请选择目标连接或明确启用广播"));
        if (linkCount == 1 && firstLink) {
            DataRoute completed = *route;
            completed.linkId = firstLink->id();
            probeRoute = completed.linkId.isEmpty();
            probe.route = std::move(completed);
            route = &*probe.route;
        }
    }

    // 8.
    if (route->endpoint.isEmpty() && linkCount == 1 && sendTargets.size() >= 2)
        return refuse(tr("当前连接有多个子通道，请选择发送子通道"));

    // 9. The targets found on the way are the command's when the route stayed as it was; a route
    // completed in 7. is no longer the command's own.
    probe.ownRoute = ownRoute && probeRoute;
    if (!probe.route && !probe.ownRoute)
        probe.route = *route;
    if (!probeRoute) {
        probe.targets.reset();
        probe.keptTargets = false;
    }
    return true;
}

RuntimeContext::CommandTargets RuntimeContext::commandTargets(const EncodedCommand &command) const
{
    CommandTargets targets;
    // 1. and 2.
    targets.sendTargets = m_hub->sendTargets(command, m_lastTargets.sendTargets);
    if (!targets.sendTargets.isSharedWith(m_lastTargets.sendTargets) && m_keptTargetsReaders == 0)
        m_lastTargets.sendTargets = targets.sendTargets;
    if (command.kind == EncodedCommand::Modbus) {
        targets.sendTargets.removeIf([](const SendTarget &target) {
            const Link *link = target.link.data();
            return !link || !link->parsesModbus();
        });
    }
    // 3.
    if (command.kind == EncodedCommand::S7Write)
        targets.s7Session = m_s7Client->sendSession(command.target.linkId);
    // 4.
    if (command.kind == EncodedCommand::Modbus) {
        for (ModbusSlave *slave : m_hub->modbusSlaves(command.target)) {
            if (slave->acceptsCommand(command.modbus))
                targets.localSlaves.append(slave);
        }
    }
    return targets;
}

bool RuntimeContext::sendResolved(const EncodedCommand &command, const CommandTargets &targets,
                                  QList<QByteArray> *frames, CommHub::TargetList list)
{
    QString error;
    // 1.
    if (command.kind == EncodedCommand::S7Write) {
        S7::Command write = command.s7;
        write.card = command.target.linkId;
        if (!m_s7Client->write(write, &error)) {
            notifySendProblem(tr("S7 写入"), error, NotifyType::Warning, command.target);
            return false;
        }
        if (frames)
            frames->append(write.data);
        return true;
    }

    // 2.
    int executed = 0;
    for (const QPointer<ModbusSlave> &slave : targets.localSlaves) {
        if (slave && slave->execute(command.modbus))
            ++executed;
    }
    // A slave's execution reaches its listeners, who may change the connections meanwhile.
    const CommHub::TargetList hubList = targets.localSlaves.isEmpty() ? list : CommHub::TargetList::Kept;
    const int submitted = m_hub->send(command, targets.sendTargets, frames, &error, hubList);

    // 3. to 5. No targets at all is not a success: nothing went out.
    const qsizetype total = targets.count();
    const qsizetype done = executed + submitted;
    if (total > 0 && done == total)
        return true;
    if (done > 0) {
        QString text = tr("仅 %1/%2 个发送目标已提交").arg(done).arg(total);
        if (!error.isEmpty())
            text += QLatin1Char('\n') + error;
        notifySendProblem(tr("提示"), text, NotifyType::Warning, command.target);
        return false;
    }
    if (!error.isEmpty())
        notifySendProblem(tr("提示"), error, NotifyType::Error, command.target);
    else if (m_hub->isConnected())
        notifySendProblem(tr("提示"), tr("没有链路接收该命令"), NotifyType::Warning, command.target);
    else
        notifySendProblem(tr("提示"), tr("未连接，命令未发送"), NotifyType::Warning, command.target);
    return false;
}

RuntimeContext::RuleSends::RuleSends(RuntimeContext *context, const QString &rule)
    : m_context(context), m_outer(std::exchange(context->m_sendingRule, rule))
{
}

RuntimeContext::RuleSends::~RuleSends()
{
    m_context->m_sendingRule = std::move(m_outer);
}

QString RuntimeContext::unconnectedCardText(const DataRoute &route) const
{
    // An S7 card sends through its session and a simulated slave table needs no link.
    if (route.linkId.isEmpty() || route.linkId == DataRoute::Broadcast || !m_hub->connectedLinks(route).isEmpty()
        || m_s7Client->sendSession(route.linkId) != 0 || !m_hub->modbusSlaves(route).isEmpty())
        return {};
    QString card = quotedInput(route.linkId);
    for (const QJsonValue &value : m_connectionCards) {
        const QJsonObject node = value.toObject();
        if (node.value(QLatin1String("id")).toString() != route.linkId)
            continue;
        const QString title =
            node.value(QLatin1String("properties")).toObject().value(QLatin1String("title")).toString().trimmed();
        // The default titles are shared by every card of a kind; the id tells them apart.
        if (!title.isEmpty() && title != route.linkId)
            card = tr("%1（%2）").arg(quotedInput(title), card);
        break;
    }
    if (!route.endpoint.isEmpty())
        card += QStringLiteral(" / ") + quotedInput(route.endpoint);
    return tr("目标 %1 · 未连接").arg(card);
}

void RuntimeContext::notifySendProblem(const QString &title, const QString &text, const QString &type,
                                       const DataRoute &route)
{
    QString content = text;
    const QString card = unconnectedCardText(route);
    if (!card.isEmpty())
        content += QLatin1Char('\n') + card;
    if (!m_sendingRule.isEmpty()) {
        content = tr("联动规则 %1 · %2").arg(quotedInput(m_sendingRule), content);
        // The same rule failing the same way again is not news until a connection changes.
        QString cause = m_sendingRule + QChar(0x1F) + route.linkId + QChar(0x1F) + content;
        if (m_toldSendProblems.contains(cause))
            return;
        m_toldSendProblems.insert(std::move(cause));
    }
    notify(title, content, type, 2000);
}

QStringList RuntimeContext::commandTargetLabels(const EncodedCommand &command, const CommandTargets &targets) const
{
    QStringList labels;
    for (const SendTarget &target : targets.sendTargets)
        labels.append(target.label());
    for (const QPointer<ModbusSlave> &slave : targets.localSlaves) {
        QString label = tr("本地 Modbus 从站 %1").arg(command.modbus.slave);
        const QString linkId = m_hub->slaveSource(slave.data()).linkId;
        if (!linkId.isEmpty())
            label = linkId + QStringLiteral(" · ") + label;
        labels.append(label);
    }
    return labels;
}

QString RuntimeContext::commandTargetText(EncodedCommand::Kind kind, const DataRoute &route) const
{
    EncodedCommand command;
    command.kind = kind;
    command.target = route;
    QString error;
    const std::optional<DataRoute> resolved = resolveCommandRoute(command, &error);
    if (!resolved)
        return error;
    command.target = *resolved;
    const QStringList labels = commandTargetLabels(command, commandTargets(command));
    if (!labels.isEmpty())
        return tr("目标连接 %1").arg(labels.join(QStringLiteral(", ")));
    if (resolved->linkId.isEmpty() || resolved->linkId == DataRoute::Broadcast)
        return tr("没有可发送的目标连接");
    QString where = resolved->linkId;
    if (!resolved->endpoint.isEmpty())
        where += QStringLiteral(" / ") + resolved->endpoint;
    return tr("目标 %1 · 未连接").arg(where);
}

QJsonArray RuntimeContext::activeModbusCards() const
{
    // 1.
    QJsonArray cards = m_connectionCards;
    // 2. and 3.
    for (const Link *link : m_hub->connectedLinks(DataRoute())) {
        for (qsizetype i = 0; i < cards.size(); ++i) {
            QJsonObject card = cards.at(i).toObject();
            if (card.value(QStringLiteral("id")).toString() != link->id())
                continue;
            QJsonObject properties = card.value(QStringLiteral("properties")).toObject();
            properties.insert(QStringLiteral("defaultParser"), link->parserName());
            properties.remove(QStringLiteral("receiveFrameTemplateId"));
            properties.remove(QStringLiteral("receiveFrameTemplateIds"));
            if (!link->answersModbus())
                properties.remove(QStringLiteral("modbusRole"));
            card.insert(QStringLiteral("properties"), properties);
            cards.replace(i, card);
            break;
        }
    }
    return cards;
}

} // namespace tmsl
