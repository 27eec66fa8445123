#include "runtime/modbus_poller.h"

#include "comm/comm_hub.h"
#include "comm/link.h"
#include "runtime/runtime_context.h"

#include <QTimer>

namespace tmsl {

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
        if (link ? cardLink == link : cardLink->isConnected() && cardLink->parsesModbus())
            return entry.settings;
    }
    return {};
}

void ModbusPoller::poll()
{
    if (!m_active || m_polling)
        return;
    // Block planning and the requests come with the read needs of the bindings.
}

void ModbusPoller::halt()
{
    m_repeatTimer->stop();
    m_singleShotTimer->stop();
}

} // namespace tmsl
