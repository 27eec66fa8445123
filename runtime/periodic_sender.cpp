#include "runtime/periodic_sender.h"

#include "comm/comm_hub.h"

namespace tmsl {

PeriodicSender::PeriodicSender(CommHub *hub, QObject *parent) : QObject(parent), m_hub(hub) {}

void PeriodicSender::stopAll()
{
    // The job table and the CAN links' own cycles are stopped here once jobs can be started.
}

} // namespace tmsl
