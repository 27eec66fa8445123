#pragma once

#include "comm/comm_hub.h"
#include "comm/link.h"
#include "core/encoder/command_encoder.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class QTimer;

namespace tmsl {

class CanLink;

// One row of the periodic task list: a job of the sender or a CAN link's own cyclic transmission.
struct PeriodicTask {
    // The widget id of a job; the identifier text of a CAN cycle.
    QString key;
    QString name;
    // The target labels, one a line.
    QString target;
    QString frameText;
    int intervalMs = 0;
    quint64 submitted = 0;
    quint64 skipped = 0;
    quint64 id = 0;
    // A CAN cycle held back while a job drives the same message; always false for a job.
    bool takeover = false;
    // Why the latest skipped cycle with a reason sent nothing; empty when none did.
    QString skipReason;
};

// Repeats widget commands at their periods while a project runs. One per runtime context, created
// with the context's hub. Non-CAN jobs are paced by a precise timer of their own; CAN jobs by each
// target link, which reports its cycles through the hub. GUI thread only.
class PeriodicSender : public QObject {
    Q_OBJECT
public:
    // One running job. Shared by the table and the timer's slot (and a CAN link's regenerate
    // function), so a cycle may outlive the job's entry; every entry point checks the table first.
    struct Job {
        PeriodicTask task;
        EncodedCommand command;
        QList<SendTarget> targets;
        quint64 id = 0;
        // Null for a job on CAN links.
        QTimer *timer = nullptr;
        std::function<void()> onFirstSubmitted;
        std::function<CommandResult()> rebuild;
        QString operationLabel;
        // Whether the table holds this job: set when it is entered, cleared when stop takes it out,
        // so that every tick's checks need no look-up of the key.
        bool inTable = false;
    };

    // The hub is not owned and must outlive the sender.
    explicit PeriodicSender(CommHub *hub, QObject *parent = nullptr);
    ~PeriodicSender() override;

    CommHub *hub() const { return m_hub; }
    // Starts the job of the key (a widget id): the command to the targets every intervalMs. A
    // timer job sends its first round at once, as encoded; rebuild (may be empty) encodes each later
    // round anew and onFirstSubmitted runs once after the first frame went out. False when no job
    // was created: a period outside 1 to 60000 ms or targets that are empty or no longer what the
    // hub resolves (both with a text in error), a key that already runs (error untouched), a CAN
    // preparation or cycle a link refuses (the link's text). True also when the first round failed
    // and already stopped the job (reported through failed).
    bool start(const QString &key, const QString &name, const EncodedCommand &command, const QString &operationLabel,
               const QList<SendTarget> &targets, int intervalMs, std::function<void()> onFirstSubmitted,
               QString *error, std::function<CommandResult()> rebuild);
    // Ends the job of the key; true when there was one.
    bool stop(const QString &key);
    // Ends every job, then every cyclic transmission of the connected CAN links; safe when nothing runs.
    void stopAll();
    // Ends the job with this id, or else the first CAN link cycle with it.
    void stopTask(quint64 id);
    // True when the key has a job that has not yet submitted a frame.
    bool starting(const QString &key) const;
    // True when the key has a job.
    bool contains(const QString &key) const;
    // Jobs plus the cyclic transmissions of all connected CAN links.
    qint64 count() const;
    // Every row, sorted by id (the order of creation).
    QList<PeriodicTask> tasks() const;

    // The period bounds start accepts.
    static constexpr int MinimumIntervalMs = 1;
    static constexpr int MaximumIntervalMs = 60000;

Q_SIGNALS:
    // A job stopped because of a failure; the text is ready to show.
    void failed(const QString &text);
    // The job of that key started, stopped or submitted its first frame; an empty key when any row
    // may have changed.
    void changed(const QString &key);

private:
    using JobPointer = std::shared_ptr<Job>;

    // Whether the table still holds this very job under its key.
    bool isCurrent(const JobPointer &job) const;
    void sendBytes(const JobPointer &job, bool rebuildInputs);
    void record(const JobPointer &job, SendStatus status, const QString &text);
    void updateInputPreview(Job &job, const EncodedCommand &command) const;
    void stopChangedTargets();

    CommHub *m_hub = nullptr;
    QHash<QString, JobPointer> m_jobs;
};

} // namespace tmsl
