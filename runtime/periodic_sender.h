#pragma once

#include <QObject>
#include <QString>

namespace tmsl {

class CommHub;

// Repeats widget commands at their periods while a project runs. One per runtime context, created
// with the context's hub. GUI thread only.
class PeriodicSender : public QObject {
    Q_OBJECT
public:
    PeriodicSender(CommHub *hub, QObject *parent = nullptr);

    CommHub *hub() const { return m_hub; }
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
