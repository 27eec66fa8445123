#pragma once

#include "comm/comm_hub.h"
#include "core/encoder/command_encoder.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>

namespace tmsl {

class CommHub;

// Repeats widget commands at their periods while a project runs. One per runtime context, created
// with the context's hub. GUI thread only.
class PeriodicSender : public QObject {
    Q_OBJECT
public:
    PeriodicSender(CommHub *hub, QObject *parent = nullptr);

    CommHub *hub() const { return m_hub; }
    // Starts the job of the key (a widget id): the command to the targets every intervalMs, the
    // first round at once; onFirstSubmitted runs after the first frame went out, rebuild (may be
    // empty) encodes each later round anew. False, with the reason in error when there is one,
    // when the job cannot start.
    bool start(const QString &key, const QString &name, const EncodedCommand &command, const QString &operationLabel,
               const QList<SendTarget> &targets, int intervalMs, std::function<void()> onFirstSubmitted,
               QString *error, std::function<CommandResult()> rebuild);
    // True when the key has a job.
    bool contains(const QString &key) const;
    // Ends every job; safe to call when nothing runs.
    void stopAll();

Q_SIGNALS:
    // A job stopped because of a failure; the text is ready to show.
    void failed(const QString &text);
    // The job of that key started, stopped or changed its counts.
    void changed(const QString &key);

private:
    CommHub *m_hub = nullptr;
};

} // namespace tmsl
