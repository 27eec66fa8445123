// The repeating sends of the CAN link: periodic tasks started by the runtime, legacy cycles started
// by commands that carry a cycle, and the one timer per message that drives both.

#include "comm/can/can_link.h"

#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QMetaObject>
#include <QTimer>

namespace tmsl {

namespace {

// The extended flag is part of the key, so a standard and an extended frame with the same
// identifier have separate entries: 0x100 maps to 0x100 as standard and to 0x100000100 as
// extended.
quint64 canPeriodicKey(const CanFrame &frame)
{
    return canIdKey(CanId{frame.id, frame.extended});
}

} // namespace

bool CanLink::startPeriodic(const Prepared &prepared, quint64 task, const QString &label, qint32 periodMs,
                            QString *error, Regenerate regenerate)
{
    if (prepared.generation != m_generation)
        return false;
    if (!checkSendAvailable(error))
        return false;
    const quint64 key = canPeriodicKey(prepared.frame);
    // Creates the entry when the message has none yet. The refusals above come first, so they
    // leave no empty entry behind.
    Entry &entry = m_entries[key];
    // One task per message, whatever its bits: two tasks would race for the same last frame.
    if (entry.periodic)
        return fail(error, translated("CAN 报文 %1 的周期发送由 %2 控制")
                               .arg(Can::idText(prepared.frame.id, prepared.frame.extended), entry.periodic->label));
    entry.periodic = Periodic{prepared, task, label, periodMs, std::move(regenerate), false};
    // With started still false this stops a running legacy timer, so nothing repeats on the
    // message until the first periodic frame is written. The legacy fields stay as they are.
    updateCycleTimer(key);

    // The first frame waits behind the message's queue; dispatchNext sends it once that is empty.
    const quint64 generation = m_generation;
    QMetaObject::invokeMethod(
        this,
        [this, key, task, generation] {
            if (m_generation != generation)
                return;
            const auto found = m_entries.constFind(key);
            // The task may have been stopped, or replaced by another on the same message, before
            // this posted call runs.
            if (found == m_entries.cend() || !found->periodic || found->periodic->task != task)
                return;
            dispatchNext(key);
        },
        Qt::QueuedConnection);
    return true;
}

void CanLink::stopPeriodic(quint64 task)
{
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        if (!entry->periodic || entry->periodic->task != task)
            continue;
        const quint64 key = entry.key();
        entry->periodic.reset();
        // A legacy cycle of the same message takes the timer back at its own period.
        updateCycleTimer(key);
        entry = m_entries.find(key);
        // The entry must stay while a last frame can serve as the base for later commands, or
        // while a submission or queued command still needs it.
        if (!entry->lastFrame && entry->inFlightSubmission == 0 && entry->queue.isEmpty()) {
            // resend can call this from the timeout of this very timer, so it must not be deleted
            // at once.
            if (entry->cycleTimer)
                entry->cycleTimer->deleteLater();
            m_entries.erase(entry);
        }
        return;
    }
}

QList<CanLink::LegacyCycle> CanLink::legacyCycles() const
{
    QList<LegacyCycle> cycles;
    for (const Entry &entry : m_entries) {
        if (entry.legacyTask == 0)
            continue;
        cycles.append({entry.legacyTask, entry.lastFrame.value_or(CanFrame()), entry.legacyPeriodMs, entry.legacySent,
                       entry.legacySkipped, entry.periodic.has_value()});
    }
    return cycles;
}

bool CanLink::stopLegacyCycles(quint64 task)
{
    bool stopped = false;
    QList<quint64> keys;
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
        // For 0 even entries without a running cycle are visited, because their queued or
        // in-flight commands could still start one.
        if (task != 0 && entry->legacyTask != task)
            continue;
        stopped = stopped || entry->legacyTask != 0;
        entry->legacyTask = 0;
        entry->legacyPeriodMs = 0;
        // A command still on its way would start the cycle again when written.
        if (entry->inFlightCycle)
            entry->inFlightCycle = 0;
        for (QueuedCommand &command : entry->queue)
            command.prepared.cycle = 0;
        keys.append(entry.key());
    }
    // A message with a periodic task keeps its timer, since that task's period takes precedence
    // over the cleared legacy one.
    for (const quint64 key : std::as_const(keys))
        updateCycleTimer(key);
    if (stopped)
        Q_EMIT legacyCyclesChanged();
    return stopped;
}

void CanLink::updateCycleTimer(quint64 key)
{
    const auto entry = m_entries.find(key);
    if (entry == m_entries.end())
        return;
    // With a legacy period of 100 ms and a task at 20 ms, the timer is stopped while the first
    // frame is pending, then runs at 20 ms, and returns to 100 ms once the task is stopped.
    int interval = entry->legacyPeriodMs;
    if (entry->periodic)
        interval = entry->periodic->started ? entry->periodic->periodMs : 0;
    if (interval <= 0) {
        if (entry->cycleTimer)
            entry->cycleTimer->stop();
        return;
    }
    if (!entry->cycleTimer) {
        entry->cycleTimer = new QTimer(this);
        entry->cycleTimer->setTimerType(Qt::PreciseTimer);
        connect(entry->cycleTimer, &QTimer::timeout, this, [this, key] { resend(key); });
    }
    // An unchanged running timer is left alone: restarting a 100 ms timer after 60 ms would delay
    // its next frame to 160 ms.
    if (!entry->cycleTimer->isActive() || entry->cycleTimer->interval() != interval)
        entry->cycleTimer->start(interval);
}

void CanLink::resend(quint64 key)
{
    auto entry = m_entries.find(key);
    if (entry == m_entries.end())
        return;
    const bool busy = entry->inFlightSubmission != 0 || !entry->queue.isEmpty();
    QString problem;

    if (entry->periodic) {
        const quint64 task = entry->periodic->task;
        // A cycle that finds the message busy is dropped, not queued, so cycles do not pile up
        // behind a slow frame.
        if (busy) {
            Q_EMIT periodicResult(task, SendStatus::Skipped, QString());
            return;
        }
        if (!checkSendAvailable(&problem)) {
            // stopPeriodic may erase the entry, so only the copied task id is used afterwards. The
            // task is already gone when the receiver hears of the failure.
            stopPeriodic(task);
            Q_EMIT periodicResult(task, SendStatus::Failed, problem);
            return;
        }
        std::optional<CanFrame> frame;
        if (entry->periodic->started && entry->periodic->regenerate) {
            // The callable is the caller's code: it may stop the task, close or delete the link.
            const Regenerate regenerate = entry->periodic->regenerate;
            QPointer<CanLink> guard(this);
            const quint64 generation = m_generation;
            std::optional<Prepared> fresh = regenerate(&problem);
            // The guard is tested first, since reading m_generation needs a living link.
            if (!guard || m_generation != generation)
                return;
            entry = m_entries.find(key);
            if (entry == m_entries.end() || !entry->periodic || entry->periodic->task != task)
                return;
            if (!fresh) {
                Q_EMIT periodicResult(task, SendStatus::Skipped, problem);
                return;
            }
            // The task owns the bits it started with; other commands may write the rest.
            if (canPeriodicKey(fresh->frame) != key || fresh->writtenMask != entry->periodic->prepared.writtenMask) {
                Q_EMIT periodicResult(task, SendStatus::Skipped,
                                      translated("CAN 周期任务使用启动时的报文 ID 和信号。更改后请重新启动任务。"));
                return;
            }
            frame = std::move(fresh->frame);
        } else {
            frame = composeFrame(entry->periodic->prepared, &problem);
            if (!frame) {
                stopPeriodic(task);
                Q_EMIT periodicResult(task, SendStatus::Failed, problem);
                return;
            }
        }
        // A refusal completes the submission as failed, which ends the task and reports it.
        submitFrame(std::move(*frame), std::nullopt, &problem, task);
        return;
    }

    // Reached only without a periodic task; while one is installed, the legacy cycle neither sends
    // nor counts skips.
    if (entry->legacyTask == 0 || !entry->lastFrame)
        return;
    if (busy || !checkSendAvailable(&problem)) {
        ++entry->legacySkipped;
        return;
    }
    QPointer<CanLink> guard(this);
    if (!submitFrame(*entry->lastFrame, std::nullopt, &problem, entry->legacyTask) && guard)
        onSendFailed(problem);
}

} // namespace tmsl
