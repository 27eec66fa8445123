#include "runtime/periodic_sender.h"

#include "comm/can/can_link.h"
#include "comm/comm_hub.h"
#include "core/can/can_frame.h"
#include "core/protocol/data_source.h"
#include "core/text/quoted_input.h"

#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <utility>

namespace tmsl {

namespace {

bool periodicSameTargets(const QList<SendTarget> &a, const QList<SendTarget> &b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const SendTarget &left = a.at(i);
        const SendTarget &right = b.at(i);
        if (left.link.data() != right.link.data() || left.endpoint != right.endpoint || left.session != right.session)
            return false;
    }
    return true;
}

// The command as the link will send it: a raw frame as it is, any other CAN command through the
// link's signal set. Nothing, with the link's reason, when the link cannot take it.
std::optional<CanLink::Prepared> periodicPrepare(const CanLink &link, const EncodedCommand &command, QString *error)
{
    if (command.kind == EncodedCommand::RawCanFrame)
        return link.prepareRawFrame(command.canFrame, error);
    return link.prepare(command.can, error);
}

QString periodicFrameText(const EncodedCommand &command, const QString &operationLabel)
{
    if (!command.inputValues.isEmpty())
        return CommandEncoder::inputValuesText(command, false);
    return CommandEncoder::describe(command, operationLabel);
}

} // namespace

PeriodicSender::PeriodicSender(CommHub *hub, QObject *parent) : QObject(parent), m_hub(hub)
{
    if (!m_hub)
        return;
    connect(m_hub, &CommHub::linksChanged, this, &PeriodicSender::stopChangedTargets);
    connect(m_hub, &CommHub::canLegacyCyclesChanged, this, [this] { Q_EMIT changed(QString()); });
    connect(m_hub, &CommHub::canPeriodicResult, this, [this](quint64 id, SendStatus status, const QString &text) {
        for (auto it = m_jobs.cbegin(); it != m_jobs.cend(); ++it) {
            if (it.value()->id == id) {
                // A copy: record may stop the job and drop its entry.
                const JobPointer job = it.value();
                record(job, status, text);
                return;
            }
        }
    });
}

// The timers are children of the sender and go with it; a job's shared state goes with the table
// and with the last timer connection that holds it. A CAN link may still hold a job's regenerate
// function: the job then counts as stopped.
PeriodicSender::~PeriodicSender()
{
    for (const JobPointer &job : std::as_const(m_jobs))
        job->inTable = false;
}

bool PeriodicSender::start(const QString &key, const QString &name, const EncodedCommand &command,
                           const QString &operationLabel, const QList<SendTarget> &targets, int intervalMs,
                           std::function<void()> onFirstSubmitted, QString *error,
                           std::function<CommandResult()> rebuild)
{
    // A precise timer of 0 ms would fire on every pass of the event loop and flood the link.
    if (intervalMs < MinimumIntervalMs || intervalMs > MaximumIntervalMs) {
        if (error)
            *error = tr("发送间隔必须为 1 到 60000 毫秒");
        return false;
    }
    // 1.
    if (targets.isEmpty() || !m_hub || !periodicSameTargets(targets, m_hub->sendTargets(command))) {
        if (error)
            *error = tr("发送目标已变化，请重新下发");
        return false;
    }
    // 2.
    if (m_jobs.contains(key))
        return false;

    // 3. Every CAN target is prepared before anything is created, so a refusal leaves nothing.
    QStringList labels;
    QList<std::pair<CanLink *, CanLink::Prepared>> canPairs;
    for (const SendTarget &target : targets) {
        QString label = target.label();
        if (auto *can = qobject_cast<CanLink *>(target.link.data())) {
            const std::optional<CanLink::Prepared> prepared = periodicPrepare(*can, command, error);
            if (!prepared)
                return false;
            label += QStringLiteral(" · ") + Can::idText(prepared->frame.id, prepared->frame.extended);
            canPairs.append({can, *prepared});
        }
        labels.append(label);
    }

    // 4. to 6.
    auto job = std::make_shared<Job>();
    job->id = nextDataStream();
    job->task = PeriodicTask{key, name, labels.join(QChar(10)), periodicFrameText(command, operationLabel),
                             intervalMs, 0, 0, job->id, false, QString()};
    job->command = command;
    job->targets = targets;
    job->onFirstSubmitted = std::move(onFirstSubmitted);
    job->rebuild = std::move(rebuild);
    job->operationLabel = operationLabel;
    m_jobs.insert(key, job);
    job->inTable = true;

    // 7. The links pace CAN jobs and report each cycle through the hub.
    if (!canPairs.isEmpty()) {
        for (const auto &[can, prepared] : std::as_const(canPairs)) {
            CanLink::Regenerate regenerate;
            if (job->rebuild) {
                // Weak, so that a link that keeps the function does not keep the job alive.
                const QPointer<CanLink> guardedLink(can);
                const std::weak_ptr<Job> weakJob = job;
                regenerate = [this, guardedLink, weakJob](QString *reason) -> std::optional<CanLink::Prepared> {
                    const JobPointer held = weakJob.lock();
                    if (!held || !guardedLink || !isCurrent(held))
                        return std::nullopt;
                    const CommandResult result = held->rebuild();
                    if (!result.command) {
                        if (reason)
                            *reason = result.error;
                        return std::nullopt;
                    }
                    std::optional<CanLink::Prepared> again = periodicPrepare(*guardedLink, *result.command, reason);
                    if (again)
                        updateInputPreview(*held, *result.command);
                    return again;
                };
            }
            if (!can->startPeriodic(prepared, job->id, name, intervalMs, error, std::move(regenerate))) {
                stop(key);
                return false;
            }
        }
    } else {
        // 8. The connection holds the job, so a tick already queued finds it and sees it stopped.
        job->timer = new QTimer(this);
        job->timer->setTimerType(Qt::PreciseTimer);
        connect(job->timer, &QTimer::timeout, this, [this, job] { sendBytes(job, true); });
        job->timer->start(intervalMs);
    }

    // 9. to 11.
    Q_EMIT changed(key);
    if (job->timer)
        sendBytes(job, false);
    return true;
}

bool PeriodicSender::isCurrent(const JobPointer &job) const
{
    return job->inTable;
}

void PeriodicSender::sendBytes(const JobPointer &job, bool rebuildInputs)
{
    // 1.
    if (!isCurrent(job))
        return;
    // 2. and 3. The first round goes out exactly as the widget encoded it.
    QByteArray rebuilt;
    const QByteArray *bytes = &job->command.payload;
    if (rebuildInputs && job->rebuild) {
        const CommandResult result = job->rebuild();
        if (!isCurrent(job))
            return;
        if (!result.command) {
            record(job, SendStatus::Skipped, result.error);
            return;
        }
        rebuilt = result.command->payload;
        bytes = &rebuilt;
        updateInputPreview(*job, *result.command);
    }
    // 4. The job's targets stay as they were started, also when a failure stops the job while the
    // loop runs, and the job is held here.
    for (const SendTarget &target : std::as_const(job->targets)) {
        if (!isCurrent(job))
            return;
        const SendStatus status =
            target.isCurrent() ? target.link->sendPeriodic(*bytes, target.endpoint) : SendStatus::Failed;
        record(job, status, QString());
    }
}

void PeriodicSender::record(const JobPointer &job, SendStatus status, const QString &text)
{
    // 1.
    if (!isCurrent(job))
        return;
    switch (status) {
    case SendStatus::Skipped:
        // 2.
        ++job->task.skipped;
        if (!text.isEmpty())
            job->task.skipReason = text;
        return;
    case SendStatus::Failed: {
        // 3.
        const QString name = job->task.name;
        stop(job->task.key);
        Q_EMIT failed(text.isEmpty() ? tr("%1 发送失败，周期任务已停止").arg(name) : text);
        return;
    }
    case SendStatus::Submitted:
        // 4.
        if (++job->task.submitted != 1)
            return;
        Q_EMIT changed(job->task.key);
        // Taken out first: the callback may stop or restart the job.
        if (const std::function<void()> first = std::exchange(job->onFirstSubmitted, {}))
            first();
        return;
    }
}

void PeriodicSender::updateInputPreview(Job &job, const EncodedCommand &command) const
{
    job.task.frameText = periodicFrameText(command, job.operationLabel);
    job.task.skipReason.clear();
}

bool PeriodicSender::stop(const QString &key)
{
    // 1.
    const JobPointer job = m_jobs.take(key);
    if (!job)
        return false;
    job->inTable = false;
    // 2. A tick already queued still holds the job and finds it gone from the table.
    if (job->timer) {
        job->timer->stop();
        job->timer->deleteLater();
        job->timer = nullptr;
    }
    // 3.
    for (const SendTarget &target : std::as_const(job->targets)) {
        if (auto *can = qobject_cast<CanLink *>(target.link.data()))
            can->stopPeriodic(job->id);
    }
    // 4.
    Q_EMIT changed(key);
    return true;
}

void PeriodicSender::stopAll()
{
    const QStringList keys = m_jobs.keys();
    for (const QString &key : keys)
        stop(key);
    if (!m_hub)
        return;
    for (CanLink *can : m_hub->connectedCanLinks(DataRoute()))
        can->stopLegacyCycles(0);
}

void PeriodicSender::stopTask(quint64 id)
{
    const QList<JobPointer> jobs = m_jobs.values();
    for (const JobPointer &job : jobs) {
        if (job->id == id) {
            stop(job->task.key);
            return;
        }
    }
    if (!m_hub || id == 0)
        return;
    for (CanLink *can : m_hub->connectedCanLinks(DataRoute())) {
        if (can->stopLegacyCycles(id))
            return;
    }
}

void PeriodicSender::stopChangedTargets()
{
    // 1.
    const QList<JobPointer> jobs = m_jobs.values();
    for (const JobPointer &job : jobs) {
        if (!isCurrent(job) || !m_hub)
            continue;
        if (periodicSameTargets(job->targets, m_hub->sendTargets(job->command)) || !stop(job->task.key))
            continue;
        // The operator learns which job stopped and which of its targets is no longer connected.
        QString text = tr("发送目标已变化，周期发送已停止") + QLatin1Char('\n') + quotedInput(job->task.name);
        // The labels as the job was started: a link that is gone has none of its own any more.
        const QStringList labels = job->task.target.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < job->targets.size() && i < labels.size(); ++i) {
            if (!m_hub->isConnectedLink(job->targets.at(i).link.data()))
                text += QLatin1Char('\n') + tr("目标 %1 · 未连接").arg(quotedInput(labels.at(i)));
        }
        Q_EMIT failed(text);
    }
    // 2.
    Q_EMIT changed(QString());
}

bool PeriodicSender::starting(const QString &key) const
{
    const JobPointer job = m_jobs.value(key);
    return job && job->task.submitted == 0;
}

bool PeriodicSender::contains(const QString &key) const
{
    return m_jobs.contains(key);
}

qint64 PeriodicSender::count() const
{
    qint64 total = m_jobs.size();
    if (m_hub) {
        for (const CanLink *can : m_hub->connectedCanLinks(DataRoute()))
            total += can->legacyCycles().size();
    }
    return total;
}

QList<PeriodicTask> PeriodicSender::tasks() const
{
    QList<PeriodicTask> rows;
    rows.reserve(m_jobs.size());
    for (const JobPointer &job : m_jobs)
        rows.append(job->task);
    if (m_hub) {
        for (const CanLink *can : m_hub->connectedCanLinks(DataRoute())) {
            const QList<CanLink::LegacyCycle> cycles = can->legacyCycles();
            for (const CanLink::LegacyCycle &cycle : cycles) {
                const QString idText = Can::idText(cycle.frame.id, cycle.frame.extended);
                rows.append(PeriodicTask{idText, tr("CAN 报文 %1 周期").arg(idText),
                                         can->id() + QStringLiteral(" · ") + idText, Can::frameLine(cycle.frame),
                                         cycle.periodMs, cycle.sent, cycle.skipped, cycle.task, cycle.periodic,
                                         QString()});
            }
        }
    }
    std::sort(rows.begin(), rows.end(),
              [](const PeriodicTask &a, const PeriodicTask &b) { return a.id < b.id; });
    return rows;
}

} // namespace tmsl
