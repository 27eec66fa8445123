#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class QTimer;

namespace tmsl {

class Project;
class RuntimeContext;
struct Message;

// Runs the project's automation rules ("logic"/"rules") while the context is active: startup and
// shutdown rules, page-enter and page-leave rules of page containers ("TabWidget"), rising and
// falling condition edges, and periodic rules. Actions set parameters, write device data points
// and press push buttons. GUI thread only; nothing throws and skipped rules or actions say nothing,
// except a point write that cannot be resolved to a connection (a "联动规则" warning).
//
// The engine is re-entrant through its own actions: a parameter set by an action re-evaluates the
// project data, whose valuesChanged runs the edge check before the action returns. Such chains end
// at 8 nested rule executions; deeper ones are dropped silently.
class AutomationEngine : public QObject {
    Q_OBJECT
public:
    // A page of a page container: container widget id and page index.
    using Page = QPair<QString, int>;

    enum class State : qint32 { Stopped = 0, Running = 1, Stopping = 2 };

    // One enabled rule as the engine keeps it.
    struct Rule {
        QString trigger;
        // The rule's "name": the notices of its failed sends carry it.
        QString name;
        // Trimmed; empty means always met.
        QString condition;
        // The point names the condition reads; only for the two edge triggers.
        QStringList references;
        // An empty container id means no page scope.
        Page page;
        QJsonArray actions;
        // Owned by the engine; only periodic rules have one.
        QTimer *timer = nullptr;
        // The condition at the last edge evaluation, valid when lastKnown.
        bool lastValue = false;
        bool lastKnown = false;
    };

    // The engine must not outlive the context, which is its parent and hands it the changed values
    // of its project data (takeValues).
    explicit AutomationEngine(RuntimeContext *context);

    // The values a pass of the project data changed, as valuesChanged reports them: they run the
    // edge check while a run is under way or ending.
    void takeValues(const Message &values);

    // Stops a running engine first (its page-leave and shutdown rules run), then takes the enabled
    // rules of the project. "intervalMs" is clamped to the project logic's limits (a whole number
    // only; 1000 otherwise). An empty project leaves no rules.
    void configure(const Project &project);
    // Starts a run: edges are evaluated with no previous value, startup rules run, then the pages
    // visible now are entered and the timers start. Nothing when running or without rules.
    void start();
    // Ends a run: timers stop, the visible pages are left, shutdown rules run. Only from Running.
    void stop();
    // Re-reads which pages are visible: left pages, then entered pages, then the timers follow
    // their pages (a running timer keeps its phase). Page containers call it when their page
    // changes; nothing unless running.
    void pagesChanged();
    // Writes a value to a device data point as a "writePoint" action does: coils and register bits
    // take booleans only (nothing is sent for anything else); a write that cannot be resolved to a
    // connection is a "联动规则" warning; a name that is no writable device point does nothing.
    void writePoint(const QString &name, const QVariant &value);

    State state() const { return m_state; }
    bool isRunning() const { return m_state == State::Running; }
    const QList<Rule> &rules() const { return m_rules; }
    const QStringList &pageContainers() const { return m_pageContainers; }
    // The pages visible at the last update; empty whenever the engine is not running.
    const QList<Page> &visiblePages() const { return m_activePages; }
    int executionDepth() const { return m_executionDepth; }
    // How many edge conditions were evaluated since construction; lets tests and benchmarks see
    // that a value change evaluates only the rules that read it.
    quint64 edgeEvaluations() const { return m_edgeEvaluations; }

private:
    void fire(QStringView trigger, const Page &page);
    void execute(qsizetype ruleIndex);
    // With a message, only the rules whose condition reads one of its names.
    void checkEdges(const Message *message);
    bool conditionMet(const Rule &rule) const;
    QList<Page> activePages() const;
    void tick(qsizetype ruleIndex);

    RuntimeContext *m_context = nullptr;
    QJsonObject m_logic;
    QList<Rule> m_rules;
    QStringList m_pageContainers;
    QList<Page> m_activePages;
    State m_state = State::Stopped;
    int m_executionDepth = 0;
    quint64 m_edgeEvaluations = 0;
};

} // namespace tmsl
