#include "runtime/modbus_poller.h"

#include "comm/comm_hub.h"
#include "comm/link.h"
#include "comm/modbus/modbus_slave.h"
#include "core/logic/value_format.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"

#include <QDeadlineTimer>
#include <QTimer>
#include <QVarLengthArray>

#include <algorithm>
#include <limits>

namespace tmsl {

namespace {

// A block is read this early: a timer firing a little before the due time must not cost a whole
// repeating interval, yet a fast block may not run a quarter of its period ahead.
int pollTolerance(int periodMs)
{
    return periodMs >= 40 ? 10 : periodMs / 4;
}
// The most pollTolerance gives: no block due later than this ahead is read.
constexpr int kLargestPollTolerance = 10;

bool pollSameBlockRead(const ModbusBlock &a, const ModbusBlock &b)
{
    return a.slave == b.slave && a.function == b.function && a.start == b.start && a.quantity == b.quantity;
}

bool pollRouteAcceptsLinkId(const QString &routeLinkId, const QString &linkId)
{
    return routeLinkId.isEmpty() || routeLinkId == DataRoute::Broadcast || routeLinkId == linkId;
}

} // namespace

ModbusPoller::ModbusPoller(RuntimeContext *context) : QObject(context), m_context(context)
{
    m_repeatTimer = new QTimer(this);
    m_repeatTimer->setTimerType(Qt::PreciseTimer);
    connect(m_repeatTimer, &QTimer::timeout, this, &ModbusPoller::poll);
    m_singleShotTimer = new QTimer(this);
    m_singleShotTimer->setSingleShot(true);
    m_singleShotTimer->setTimerType(Qt::PreciseTimer);
    connect(m_singleShotTimer, &QTimer::timeout, this, &ModbusPoller::poll);
    connect(context->hub(), &CommHub::linksChanged, this, &ModbusPoller::poll);
}

void ModbusPoller::takeValues(const Message &values)
{
    for (const QString &name : std::as_const(m_watchedParameters)) {
        if (values.contains(name)) {
            pollSoon();
            return;
        }
    }
}

void ModbusPoller::setLinkCard(const QObject *card, Link *link, const Settings &settings)
{
    auto found = std::find_if(m_cards.begin(), m_cards.end(), [card](const LinkCard &entry) { return entry.card == card; });
    if (found == m_cards.end()) {
        m_cards.append(LinkCard{card, link, settings});
    } else {
        found->link = link;
        found->settings = settings;
    }
    poll();
}

void ModbusPoller::removeLinkCard(const QObject *card)
{
    m_cards.removeIf([card](const LinkCard &entry) { return entry.card == card; });
    poll();
}

void ModbusPoller::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    if (!active) {
        halt();
        return;
    }
    m_repeatTimer->start(qMax(1, settings(nullptr).periodMs));
    poll();
}

void ModbusPoller::reset()
{
    halt();
    m_active = false;
    m_waiting = false;
    m_cards.clear();
    m_status.clear();
    m_toolTip.clear();
}

ModbusPoller::Settings ModbusPoller::settings(const Link *link) const
{
    for (const LinkCard &entry : m_cards) {
        const Link *cardLink = entry.link.data();
        if (!cardLink)
            continue;
        // The mode first: it is a flag, where the connection asks the socket, and a card of many
        // targets has as many entries, asked at each of their connects.
        if (link ? cardLink == link : cardLink->parsesModbus() && cardLink->isConnected())
            return entry.settings;
    }
    return {};
}

void ModbusPoller::pollSoon()
{
    if (m_polling) {
        m_singleShotTimer->start(0);
        m_singleShotDue = QDeadlineTimer(0, Qt::PreciseTimer);
        m_singleShotFromThisCycle = true;
    } else {
        poll();
    }
}

void ModbusPoller::halt()
{
    m_repeatTimer->stop();
    m_singleShotTimer->stop();
    // Requests already queued stay in the masters; their results find no channel.
    m_channels.clear();
    m_watchedParameters.clear();
    m_scanned = false;
    m_scannedNeeds.clear();
    m_neededRoutes.clear();
}

QStringList ModbusPoller::pollEndpoints(Link &link) const
{
    QStringList endpoints;
    // Replies not told apart by endpoint (MQTT): one master serves the whole link.
    if (!link.addressedModbusReplies()) {
        if (link.canSendTo(QString()))
            endpoints.append(QString());
        return endpoints;
    }
    if (link.canSend())
        endpoints = link.sendEndpoints();
    QSet<QString> asked;
    for (const DataRoute &route : m_neededRoutes) {
        if (!pollRouteAcceptsLinkId(route.linkId, link.id()))
            continue;
        // Thousands of needs usually name a handful of endpoints: ask the link once for each.
        if (asked.contains(route.endpoint))
            continue;
        asked.insert(route.endpoint);
        if (link.canSendTo(route.endpoint))
            endpoints.append(route.endpoint);
    }
    // A single endpoint, the usual case, needs no hash to find duplicates.
    if (endpoints.size() > 1)
        endpoints.removeDuplicates();
    return endpoints;
}

void ModbusPoller::poll()
{
    // 1.
    if (!m_active || m_polling)
        return;
    // 2.
    m_polling = true;
    // The single-shot timer of an earlier cycle is replaced at the end, unless it is due first.
    m_singleShotFromThisCycle = false;

    // 3.
    const QList<ModbusNeed> needs = m_context->modbusNeeds();
    if (!m_scanned || m_scannedNeeds.size() != needs.size() || m_scannedNeeds.constData() != needs.constData()) {
        m_watchedParameters.clear();
        m_neededRoutes.clear();
        QSet<QString> routeKeys;
        for (const ModbusNeed &need : needs) {
            if (!need.pollEnableParameter.isEmpty())
                m_watchedParameters.insert(need.pollEnableParameter);
            if (!need.pollPeriodParameter.isEmpty())
                m_watchedParameters.insert(need.pollPeriodParameter);
            if (!need.visible || need.route.endpoint.isEmpty())
                continue;
            const QString key = need.route.linkId + QChar(u'\0') + need.route.endpoint;
            if (!routeKeys.contains(key)) {
                routeKeys.insert(key);
                m_neededRoutes.append(need.route);
            }
        }
        m_scannedNeeds = needs;
        m_scanned = true;
    }

    // 4.
    const int base = qMax(1, settings(nullptr).periodMs);
    int nextRepeat = base;
    qint64 nextSingleShot = base;
    const qint64 now = m_context->runClockMs();

    // 5.
    // A link has a handful of masters: a short list, not a hash made for every cycle.
    QVarLengthArray<const ModbusMaster *, 4> seen;
    // Only the links to poll: a card's many links of other modes come here at each connect of
    // one of them.
    m_context->hub()->connectedModbusMasters(m_cycleLinks);
    for (Link *rawLink : std::as_const(m_cycleLinks)) {
        if (!rawLink->parsesModbus())
            continue;
        const QPointer<Link> link(rawLink);
        if (!link)
            continue;
        const QStringList endpoints = pollEndpoints(*link);
        for (const QString &endpoint : endpoints) {
            // A failed read's reaction may close the link or stop the run.
            if (!link || !m_active)
                break;
            ModbusMaster *master = link->modbusMaster(endpoint);
            if (!master)
                continue;
            if (!seen.contains(master))
                seen.append(master);
            std::shared_ptr<Channel> &slot = m_channels[master];
            if (!slot || !slot->master) {
                slot = std::make_shared<Channel>();
                slot->link = link.data();
                slot->master = master;
                slot->endpoint = endpoint;
                connect(master, &ModbusMaster::queueIdle, this, &ModbusPoller::poll, Qt::UniqueConnection);
            }
            const std::shared_ptr<Channel> channel = slot;
            channel->settings = settings(link);
            replan(*channel, needs);

            nextRepeat = std::min(nextRepeat, qMax(1, channel->settings.periodMs));
            nextRepeat = std::min(nextRepeat, channel->shortestBlockPeriodMs);

            if (channel->blocks.isEmpty() || !master->isIdle())
                continue;
            // The block to read is the one due first, the lowest index among equal times, of those
            // within their tolerance; walked in due order, it is among the first few.
            int chosen = -1;
            const ModbusBlock *blocks = channel->blocks.constData();
            for (const auto &[due, index] : channel->dueOrder) {
                if (due > now + kLargestPollTolerance)
                    break;
                if (now + pollTolerance(blocks[index].periodMs) >= due) {
                    chosen = index;
                    break;
                }
            }
            if (chosen < 0)
                nextSingleShot = std::min(nextSingleShot, channel->dueOrder.begin()->first - now);
            else
                issue(channel, chosen, now);
        }
        if (!m_active)
            break;
    }
    if (!m_active) {
        // Halted during the cycle: halt has dropped everything this cycle would have kept.
        m_polling = false;
        return;
    }

    // 6. Every seen master has a channel, so with as many channels as seen masters none is stale.
    if (m_channels.size() != seen.size())
        m_channels.removeIf([&seen](const auto &entry) { return !seen.contains(entry.key()); });
    // 7.
    m_waiting = seen.isEmpty();
    // 8.
    updateStatus(seen);
    // 9.
    // setInterval restarts a running timer: cycles run far more often than the timer fires.
    if (m_repeatTimer->interval() != qMax(1, nextRepeat))
        m_repeatTimer->setInterval(qMax(1, nextRepeat));
    m_polling = false;
    // 10.
    // Every read starts a cycle, and restarting the timer each time cost more than the cycle's own
    // work: an earlier cycle's timer due no later is kept, its early cycle reads nothing before
    // its time.
    if (m_singleShotTimer->isActive() && !m_singleShotFromThisCycle) {
        if (m_waiting) {
            m_singleShotTimer->stop();
            return;
        }
    } else if (m_singleShotTimer->isActive() || m_waiting) {
        return;
    }
    const int interval = int(std::clamp<qint64>(nextSingleShot, 1, std::numeric_limits<int>::max()));
    const QDeadlineTimer wanted(interval, Qt::PreciseTimer);
    if (m_singleShotTimer->isActive() && !(wanted < m_singleShotDue))
        return;
    m_singleShotTimer->start(interval);
    m_singleShotDue = wanted;
}

void ModbusPoller::issue(const std::shared_ptr<Channel> &channel, int index, qint64 now)
{
    const ModbusBlock block = channel->blocks.at(index);
    // Mostly the first of the due order; then due last of all, the read just made being the
    // newest: both ends are tried before a search.
    std::deque<std::pair<qint64, int>> &order = channel->dueOrder;
    const std::pair<qint64, int> old{channel->dueTimes.at(index), index};
    if (!order.empty() && order.front() == old) {
        order.pop_front();
    } else {
        const auto at = std::lower_bound(order.begin(), order.end(), old);
        if (at != order.end() && *at == old)
            order.erase(at);
    }
    // Counted from the request, not from the due time: a slow device delays its own blocks
    // without a burst of catch-up reads.
    channel->dueTimes[index] = now + block.periodMs;
    const std::pair<qint64, int> due{channel->dueTimes.at(index), index};
    if (order.empty() || order.back() < due)
        order.push_back(due);
    else
        order.insert(std::lower_bound(order.begin(), order.end(), due), due);
    ModbusRequest request;
    request.slave = block.slave;
    request.function = block.function;
    request.address = block.start;
    request.value = block.quantity;
    request.bit = -1;
    const int generation = channel->generation;
    // Made in the capture, so that every read spares two reference counts a copy of each.
    const QByteArray frame = channel->master->enqueue(
        request, channel->settings.timeoutMs, ModbusMaster::Priority::Poll,
        [poller = QPointer<ModbusPoller>(this), weak = std::weak_ptr<Channel>(channel), index,
         generation](const ModbusResult &result) {
            const std::shared_ptr<Channel> alive = weak.lock();
            if (poller && alive)
                poller->blockDone(*alive, index, generation, result);
        },
        QString(), ModbusMaster::Success::OkOnly);
    if (!frame.isEmpty())
        return;
    ModbusResult refused;
    refused.error = tr("发送失败");
    refused.master = channel->master;
    blockDone(*channel, index, generation, refused);
}

void ModbusPoller::replan(Channel &channel, const QList<ModbusNeed> &needs)
{
    // 1.
    const bool addressed = channel.link->addressedModbusReplies();
    const ProjectData *data = m_context->projectData();
    const CommHub *hub = m_context->hub();
    // Every result starts a cycle, so planning anew each time would cost every read a pass over
    // all needs. Parameters and local slaves change without the needs changing: a plan that read
    // them is never reused, nor any plan while the hub serves a slave.
    const bool sameInputs = channel.planReusable && channel.plannedAddressed == addressed
                            && channel.plannedSettings == channel.settings
                            && channel.link->namesEventSource(channel.plannedSource, channel.endpoint)
                            && !hub->servesModbusSlaves() && channel.plannedNeeds == needs;
    if (sameInputs)
        return;
    const DataSource source = channel.link->eventSource(channel.endpoint);
    bool readsState = false;
    // The slave addresses served locally on a route. Needs come in runs of one route, so the hub is
    // asked again only when the route changes.
    std::optional<DataRoute> localRoute;
    QList<int> localSlaves;
    bool paused = false;

    // 2.
    QList<ModbusNeed> planned;
    planned.reserve(needs.size());
    for (const ModbusNeed &original : needs) {
        // 2.2 before the copy: most needs of a large project are hidden.
        if (!original.visible)
            continue;
        ModbusNeed need = original;
        // 2.1
        if (!addressed)
            need.route.endpoint.clear();
        // 2.3
        if (!pollRouteAcceptsLinkId(need.route.linkId, source.linkId))
            continue;
        if (!need.route.endpoint.isEmpty()
            && (source.endpoint.isEmpty()
                || (need.route.endpoint != source.endpoint && need.route.endpoint != source.deviceIdentity)))
            continue;
        // 2.4
        if (need.slave <= 0)
            need.slave = channel.settings.defaultSlave;
        if (need.slave < 1 || need.slave > 247 || need.address < 0 || need.count < 1
            || qint64(need.address) + need.count > 65536)
            continue;
        // 2.5
        if (localRoute != need.route) {
            localRoute = need.route;
            localSlaves.clear();
            for (const ModbusSlave *slave : hub->modbusSlaves(need.route))
                localSlaves.append(slave->settings().slave);
        }
        if (!localSlaves.isEmpty())
            readsState = true;
        if (localSlaves.contains(need.slave))
            continue;
        if (!need.pollEnableParameter.isEmpty() || !need.pollPeriodParameter.isEmpty())
            readsState = true;
        // 2.6
        if (!need.pollEnableParameter.isEmpty()) {
            const DataPointSample sample = data->parameterSample(need.pollEnableParameter);
            if (sample.quality != DataQuality::Valid || bindingBoolean(sample.value) != std::optional<bool>(true)) {
                paused = true;
                continue;
            }
        }
        // 2.7
        if (!need.pollPeriodParameter.isEmpty()) {
            const DataPointSample sample = data->parameterSample(need.pollPeriodParameter);
            const std::optional<qint32> period = sample.quality == DataQuality::Valid
                                                     ? ModbusPoll::parameterPeriod(sample.value)
                                                     : std::nullopt;
            if (!period) {
                paused = true;
                continue;
            }
            if (*period > 0)
                need.periodMs = *period;
        }
        // 2.8
        need.periodMs = qMax(0, need.periodMs);
        planned.append(std::move(need));
    }

    // 3.
    const QList<ModbusBlock> blocks =
        planBlocks(planned, qMax(1, channel.settings.periodMs), channel.settings.registerGapLimit);
    const QString idleStatus = paused ? tr("自动读取已暂停") : tr("没有 Modbus 绑定");
    channel.planReusable = !readsState;
    channel.plannedNeeds = readsState ? QList<ModbusNeed>() : needs;
    channel.plannedSettings = channel.settings;
    channel.plannedSource = source;
    channel.plannedAddressed = addressed;
    // 4.
    if (blocks == channel.blocks) {
        if (blocks.isEmpty())
            describe(channel, idleStatus);
        return;
    }
    // 5.
    QList<qint64> dueTimes(blocks.size(), 0);
    for (qsizetype i = 0; i < blocks.size(); ++i) {
        for (qsizetype j = 0; j < channel.blocks.size(); ++j) {
            if (!pollSameBlockRead(blocks.at(i), channel.blocks.at(j)))
                continue;
            const qint64 oldDue = channel.dueTimes.at(j);
            if (oldDue != 0)
                dueTimes[i] = oldDue + blocks.at(i).periodMs - channel.blocks.at(j).periodMs;
            break;
        }
    }
    // 6.
    channel.blocks = blocks;
    channel.shortestBlockPeriodMs = std::numeric_limits<int>::max();
    for (const ModbusBlock &block : blocks)
        channel.shortestBlockPeriodMs = std::min(channel.shortestBlockPeriodMs, qMax(1, block.periodMs));
    channel.dueTimes = dueTimes;
    channel.dueOrder.clear();
    for (qsizetype i = 0; i < dueTimes.size(); ++i)
        channel.dueOrder.emplace_back(dueTimes.at(i), int(i));
    std::sort(channel.dueOrder.begin(), channel.dueOrder.end());
    channel.cycleResults = QList<Channel::CycleResult>(blocks.size(), Channel::CycleResult::Missing);
    channel.cycleFailures.clear();
    channel.cycleResultCount = 0;
    ++channel.generation;
    // 7.
    describe(channel, blocks.isEmpty() ? idleStatus : tr("%1 块 · 轮询中").arg(blocks.size()));
}

void ModbusPoller::blockDone(Channel &channel, int index, int generation, const ModbusResult &result)
{
    // 1., 2.
    if (!m_active || result.cancelled)
        return;
    // 3.
    if (generation == channel.generation && index < channel.cycleResults.size()) {
        if (!result.ok && channel.link)
            m_context->modbusReadFailed(*channel.link, channel.endpoint, channel.blocks.at(index),
                                        channel.settings.defaultSlave);
    }
    // The reaction to the failed read may have re-planned or halted.
    if (m_active && generation == channel.generation && index < channel.cycleResults.size()) {
        Channel::CycleResult &slot = channel.cycleResults[index];
        if (slot == Channel::CycleResult::Missing)
            ++channel.cycleResultCount;
        // The first failure of a block within a cycle stays.
        if (!result.ok) {
            if (slot != Channel::CycleResult::Failed) {
                slot = Channel::CycleResult::Failed;
                channel.cycleFailures.insert(index, result);
            }
        } else if (slot == Channel::CycleResult::Missing) {
            slot = Channel::CycleResult::Ok;
        }
        if (channel.cycleResultCount == channel.cycleResults.size()) {
            QString status = tr("%1 块 · 正常").arg(channel.blocks.size());
            for (qsizetype i = 0; i < channel.cycleResults.size(); ++i) {
                if (channel.cycleResults.at(i) != Channel::CycleResult::Failed)
                    continue;
                const ModbusBlock &block = channel.blocks.at(i);
                const QString exception = modbusException(channel.cycleFailures.constFind(int(i))->reply);
                status = exception.isEmpty() ? tr("第 %1 块无响应（从站 %2 功能码 %3 地址 %4）")
                                                   .arg(i + 1)
                                                   .arg(block.slave)
                                                   .arg(block.function)
                                                   .arg(block.start)
                                             : tr("第 %1 块%2").arg(QString::number(i + 1), exception);
                break;
            }
            channel.cycleResults.fill(Channel::CycleResult::Missing);
            channel.cycleFailures.clear();
            channel.cycleResultCount = 0;
            describe(channel, status);
        }
    }
    // 4.
    if (m_active)
        pollSoon();
}

void ModbusPoller::describe(Channel &channel, const QString &status)
{
    channel.status = status;
    if (channel.blocks.isEmpty()) {
        channel.detail = status;
        channel.describedGeneration = -1;
        return;
    }
    if (channel.describedGeneration == channel.generation)
        return;
    channel.describedGeneration = channel.generation;
    QStringList lines;
    lines.reserve(channel.blocks.size());
    for (const ModbusBlock &block : std::as_const(channel.blocks)) {
        lines.append(tr("从站 %1 · 功能码 %2 · 地址 %3–%4 · 周期 %5 ms")
                         .arg(block.slave)
                         .arg(block.function)
                         .arg(block.start)
                         .arg(block.start + block.quantity - 1)
                         .arg(block.periodMs));
    }
    channel.detail = lines.join(QLatin1Char('\n'));
}

namespace {

// The hash order changes from run to run; the endpoint order does not.
void sortByEndpoint(QList<const ModbusPoller::Channel *> &channels)
{
    std::sort(channels.begin(), channels.end(), [](const ModbusPoller::Channel *a, const ModbusPoller::Channel *b) {
        return a->endpoint < b->endpoint;
    });
}

} // namespace

QList<const ModbusPoller::Channel *> ModbusPoller::channelsOf(const Link *link) const
{
    QList<const Channel *> channels;
    for (const std::shared_ptr<Channel> &channel : m_channels) {
        if (channel->link.data() == link)
            channels.append(channel.get());
    }
    sortByEndpoint(channels);
    return channels;
}

void ModbusPoller::updateStatus(std::span<const ModbusMaster *const> masters)
{
    // The cycle's masters are the channels' keys: looked up one by one, they spare every cycle a
    // walk through all buckets of the hash.
    const auto channelsOfLink = [&](const Link *link) {
        QList<const Channel *> channels;
        for (const ModbusMaster *master : masters) {
            const Channel *channel = m_channels.value(const_cast<ModbusMaster *>(master)).get();
            if (channel && channel->link.data() == link)
                channels.append(channel);
        }
        sortByEndpoint(channels);
        return channels;
    };
    // One channel, the usual case: its texts unprefixed when its link is connected, else none. The
    // steps below would find the same without building their lists at every read.
    if (m_channels.size() == 1 && masters.size() == 1 && !m_waiting) {
        const auto found = m_channels.constFind(const_cast<ModbusMaster *>(masters.front()));
        const Channel *only = found == m_channels.constEnd() ? nullptr : found->get();
        if (only) {
            const bool shown = m_context->hub()->isConnectedLink(only->link.data());
            // Both choices name a kept text, so that neither is copied at every read.
            static const QString none;
            publishStatus(shown ? only->status : none, shown ? only->detail : none);
            return;
        }
    }
    // No channel gives no line: a card's connects and disconnects without a Modbus link need not
    // order the hub's links at each of them.
    if (m_channels.isEmpty()) {
        static const QString none;
        if (m_waiting) {
            const QString &waiting = m_waitingText.text();
            publishStatus(waiting, waiting);
        } else {
            publishStatus(none, none);
        }
        return;
    }
    // 1.
    const QList<Link *> connected = m_context->hub()->connectedLinks(DataRoute{});
    QList<const Link *> order;
    for (const LinkCard &entry : std::as_const(m_cards)) {
        const Link *link = entry.link.data();
        if (link && connected.contains(link) && !order.contains(link))
            order.append(link);
    }
    for (const Link *link : connected) {
        if (!order.contains(link))
            order.append(link);
    }
    // 2.
    const bool prefixed = m_channels.size() > 1;
    QStringList statusLines;
    QStringList detailLines;
    for (const Link *link : std::as_const(order)) {
        for (const Channel *channel : channelsOfLink(link)) {
            // Unprefixed lines share the channel's texts: the detail lists every block, and a
            // copy of it per cycle cost more than the rest of the cycle.
            if (!prefixed) {
                statusLines.append(channel->status);
                detailLines.append(channel->detail);
                continue;
            }
            QString prefix = link->id();
            if (!channel->endpoint.isEmpty())
                prefix += QLatin1Char('/') + channel->endpoint;
            prefix += QStringLiteral(": ");
            statusLines.append(prefix + channel->status);
            detailLines.append(prefix + channel->detail);
        }
    }
    // 3.
    QString status;
    QString toolTip;
    if (m_waiting) {
        status = m_waitingText.text();
        toolTip = status;
    } else {
        // One channel, the usual case, shares its texts rather than copying them.
        status = statusLines.size() == 1 ? statusLines.constFirst() : statusLines.join(QLatin1Char('\n'));
        toolTip = detailLines.size() == 1 ? detailLines.constFirst() : detailLines.join(QLatin1Char('\n'));
    }
    publishStatus(status, toolTip);
}

void ModbusPoller::publishStatus(const QString &status, const QString &toolTip)
{
    // 4.
    // Texts shared with the last ones are equal without comparing their characters.
    const auto same = [](const QString &a, const QString &b) {
        return (a.constData() == b.constData() && a.size() == b.size()) || a == b;
    };
    if (same(status, m_status) && same(toolTip, m_toolTip)) {
        // Equal texts made anew (a finished cycle's status) are shared from now on, so that the
        // next cycles find them equal without comparing their characters.
        if (m_status.constData() != status.constData())
            m_status = status;
        if (m_toolTip.constData() != toolTip.constData())
            m_toolTip = toolTip;
        return;
    }
    m_status = status;
    m_toolTip = toolTip;
    Q_EMIT statusChanged(m_status, m_toolTip);
}

QString ModbusPoller::status(const Link *link) const
{
    if (!link)
        return m_status;
    const QList<const Channel *> channels = channelsOf(link);
    QStringList lines;
    for (const Channel *channel : channels) {
        if (channels.size() > 1 && !channel->endpoint.isEmpty())
            lines.append(channel->endpoint + QStringLiteral(": ") + channel->status);
        else
            lines.append(channel->status);
    }
    return lines.join(QLatin1Char('\n'));
}

QString ModbusPoller::toolTip(const Link *link) const
{
    if (!link)
        return m_toolTip;
    QStringList lines;
    for (const Channel *channel : channelsOf(link))
        lines.append(channel->detail);
    return lines.join(QLatin1Char('\n'));
}

} // namespace tmsl
