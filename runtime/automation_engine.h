#pragma once

#include <QJsonArray>
#include <QObject>

namespace tmsl {

class Project;
class RuntimeContext;

// Runs the project's automation rules while the context is active. GUI thread only.
class AutomationEngine : public QObject {
    Q_OBJECT
public:
    explicit AutomationEngine(RuntimeContext *context);

    // Takes the rules of the project ("logic"/"rules"); an empty project leaves none. Stops first.
    void configure(const Project &project);
    // Starts the run of the configured rules.
    void start();
    // Ends the run; the context calls it first when it stops.
    void stop();

    bool isRunning() const { return m_running; }
    const QJsonArray &rules() const { return m_rules; }

private:
    RuntimeContext *m_context = nullptr;
    QJsonArray m_rules;
    bool m_running = false;
};

} // namespace tmsl
