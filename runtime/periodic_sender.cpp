#include "runtime/periodic_sender.h"

#include "comm/comm_hub.h"

namespace tmsl {

PeriodicSender::PeriodicSender(CommHub *hub, QObject *parent) : QObject(parent), m_hub(hub) {}

bool PeriodicSender::start(const QString &key, const QString &name, const EncodedCommand &command,
                           const QString &operationLabel, const QList<SendTarget> &targets, int intervalMs,
                           std::function<void()> onFirstSubmitted, QString *error,
                           std::function<CommandResult()> rebuild)
{
    // The job table comes with the periodic jobs; until then no job starts and none is reported.
    Q_UNUSED(key);
    Q_UNUSED(name);
    Q_UNUSED(command);
    Q_UNUSED(operationLabel);
    Q_UNUSED(targets);
    Q_UNUSED(intervalMs);
    Q_UNUSED(onFirstSubmitted);
    Q_UNUSED(error);
    Q_UNUSED(rebuild);
    return false;
}

bool PeriodicSender::contains(const QString &key) const
{
    Q_UNUSED(key);
    return false;
}

void PeriodicSender::stopAll()
{
    // The job table and the CAN links' own cycles are stopped here once jobs can be started.
}

} // namespace tmsl
