/*
 * Turns the project's rule JSON into a list of rules and runs their actions when a trigger occurs.
 * configure builds the list, start and stop bracket a run, and between them changed values, page
 * changes and periodic timers each select rules by trigger. Selected rules end in execute, which
 * works through the actions in order and sends point writes through the context. The run state
 * decides which of these entry points still react, and m_activePages holds the pages that page
 * rules and page-bound timers are compared with. Rules are addressed by their position in m_rules,
 * so an index holds only until the next configure.
 */
#include "runtime/automation_engine.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/encoder/command_encoder.h"
#include "core/expression/expression.h"
#include "core/logic/automation.h"
#include "core/logic/data_points.h"
#include "core/logic/project_logic.h"
#include "core/logic/value_format.h"
#include "core/protocol/message.h"
#include "core/text/display_string.h"
#include "core/text/vocabulary.h"
#include "runtime/hmi_widget.h"
#include "runtime/project_data.h"
#include "runtime/runtime_context.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

namespace tmsl {

namespace {

// Deeper rule chains are dropped: a rule whose action raises its own condition again, or a ring of
// rules, would otherwise recurse until the stack overflows.
constexpr int kAutomationMaxDepth = 8;
constexpr int kAutomationDefaultIntervalMs = 1000;

// A whole, finite JSON number clamped to the logic's rule limits; 1000 for anything else. An
// unclamped 0 would make the timer fire on every pass of the event loop and flood the devices.
int automationIntervalMs(const QJsonValue &value)
{
    if (!value.isDouble())
        return kAutomationDefaultIntervalMs;
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return kAutomationDefaultIntervalMs;
    // The clamp comes before the conversion because a double outside the range of int has no
    // defined int value. A number such as 250.5 never gets here: its fraction already gave 1000.
    return int(std::clamp(number, double(kMinRuleIntervalMs), double(kMaxRuleIntervalMs)));
}

// activePages relies on this check before it casts an ancestor to HmiWidget.
bool automationIsPageContainer(const QWidget *widget)
{
    const auto *hmi = qobject_cast<const HmiWidget *>(widget);
    return hmi && hmi->typeName() == WidgetType::TabWidget;
}

} // namespace

AutomationEngine::AutomationEngine(RuntimeContext *context) : QObject(context), m_context(context) {}

void AutomationEngine::takeValues(const Message &values)
{
    if (m_state != State::Stopped)
        checkEdges(&values);
}

void AutomationEngine::configure(const Project &project)
{
    // The page-leave and shutdown rules of the old project still need the old m_rules and m_logic,
    // so the run ends before either is replaced.
    stop();
    // The timers are children of the engine, so clearing the list alone would leave them alive.
    for (const Rule &rule : std::as_const(m_rules))
        delete rule.timer;
    m_rules.clear();
    m_pageContainers.clear();
    m_logic = project.logic;

    bool needsPages = false;
    for (const QJsonValue &value : m_logic.value(QLatin1String("rules")).toArray()) {
        const QJsonObject object = value.toObject();
        const QJsonValue enabled = object.value(QLatin1String("enabled"));
        // Only an explicit false disables a rule; a missing or non-boolean "enabled" keeps it.
        if (enabled.isBool() && !enabled.toBool())
            continue;
        Rule rule;
        rule.trigger = object.value(QLatin1String("trigger")).toString();
        rule.name = object.value(QLatin1String("name")).toString();
        rule.condition = object.value(QLatin1String("condition")).toString().trimmed();
        // Collected once here, so that checkEdges can pass over unaffected rules without
        // evaluating their conditions.
        if (AutomationTrigger::isEdge(rule.trigger))
            rule.references = Expression::references(rule.condition);
        rule.page = Page(object.value(QLatin1String("tabWidgetId")).toString(),
                         object.value(QLatin1String("tabIndex")).toInt(0));
        rule.actions = object.value(QLatin1String("actions")).toArray();
        if (rule.trigger == AutomationTrigger::Periodic) {
            rule.timer = new QTimer(this);
            // A coarse timer may fire up to 5 % before the rule's interval.
            rule.timer->setTimerType(Qt::PreciseTimer);
            rule.timer->setInterval(automationIntervalMs(object.value(QLatin1String("intervalMs"))));
            // The timer captures a position and not a pointer, since appending can move the rules
            // in memory. The size before the append is the position this rule gets: with one
            // disabled rule ahead of it, a periodic rule gets index 0, because disabled rules are
            // not stored.
            const qsizetype index = m_rules.size();
            connect(rule.timer, &QTimer::timeout, this, [this, index] { tick(index); });
        }
        if (AutomationTrigger::isPage(rule.trigger) || (rule.timer && !rule.page.first.isEmpty()))
            needsPages = true;
        m_rules.append(std::move(rule));
    }

    // Without page rules or page-bound timers the container list stays empty, and activePages then
    // has nothing to look up.
    if (needsPages) {
        visitWidgets(project.widgets, [this](const QJsonObject &node) {
            if (node.value(QLatin1String("type")).toString() == WidgetType::TabWidget)
                m_pageContainers.append(node.value(QLatin1String("id")).toString());
            return true;
        });
    }
}

void AutomationEngine::start()
{
    if (m_state != State::Stopped || m_rules.isEmpty())
        return;
    // Set before any rule runs: values changed by the first actions come back through takeValues,
    // which ignores them while the engine is stopped.
    m_state = State::Running;
    for (Rule &rule : m_rules)
        rule.lastKnown = false;
    m_context->forgetToldSendProblems();
    checkEdges(nullptr);
    fire(AutomationTrigger::Startup, Page());
    // m_activePages is empty at this point, so each visible page counts as entered. This call also
    // starts the timers, including those without a page.
    pagesChanged();
}

void AutomationEngine::stop()
{
    if (m_state != State::Running)
        return;
    // While stopping, ticks and page changes are ignored and start or stop calls from an action
    // return at once, but edge rules still react to values that the last actions change.
    m_state = State::Stopping;
    for (const Rule &rule : std::as_const(m_rules)) {
        if (rule.timer)
            rule.timer->stop();
    }
    // A copy: the page-leave rules may run anything, but the list is emptied only afterwards.
    const QList<Page> left = m_activePages;
    for (const Page &page : left)
        fire(AutomationTrigger::PageLeave, page);
    m_activePages.clear();
    fire(AutomationTrigger::Shutdown, Page());
    m_state = State::Stopped;
}

// Runs the matching rules in list order. Each condition is calculated when its rule's turn comes,
// so it sees parameters set by the rules before it.
void AutomationEngine::fire(QStringView trigger, const Page &page)
{
    const bool pageTrigger = AutomationTrigger::isPage(trigger);
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        const Rule &rule = m_rules.at(i);
        if (rule.trigger != trigger)
            continue;
        if (pageTrigger && rule.page != page)
            continue;
        if (conditionMet(rule))
            execute(i);
    }
}

bool AutomationEngine::conditionMet(const Rule &rule) const
{
    if (rule.condition.isEmpty())
        return true;
    // A result that has no boolean reading counts as not met.
    return bindingBoolean(m_context->projectData()->calculate(rule.condition)).value_or(false);
}

void AutomationEngine::tick(qsizetype ruleIndex)
{
    if (m_state != State::Running || ruleIndex >= m_rules.size())
        return;
    const Rule &rule = m_rules.at(ruleIndex);
    if (!rule.page.first.isEmpty() && !m_activePages.contains(rule.page))
        return;
    if (conditionMet(rule))
        execute(ruleIndex);
}

// Works in two passes: first every affected rule stores its new value, then the rules with an edge
// run. An action can re-enter this method through takeValues, and the nested check must find the
// stored values up to date, or it would see the same edge again.
void AutomationEngine::checkEdges(const Message *message)
{
    QList<qsizetype> collected;
    for (qsizetype i = 0; i < m_rules.size(); ++i) {
        Rule &rule = m_rules[i];
        if (!AutomationTrigger::isEdge(rule.trigger))
            continue;
        if (message) {
            const bool reads = std::any_of(rule.references.cbegin(), rule.references.cend(),
                                           [message](const QString &name) { return message->index.contains(name); });
            if (!reads)
                continue;
        }
        ++m_edgeEvaluations;
        const std::optional<bool> value = bindingBoolean(m_context->projectData()->calculate(rule.condition));
        // A condition without a boolean result leaves the stored value alone. The sequence true,
        // unknown, true therefore gives no second rising edge, while true, unknown, false still
        // gives a falling one.
        if (!value)
            continue;
        const bool previousValue = rule.lastValue;
        const bool previousKnown = rule.lastKnown;
        rule.lastValue = *value;
        rule.lastKnown = true;
        const bool rising = rule.trigger == AutomationTrigger::ConditionRising;
        if (rising ? (*value && (!previousKnown || !previousValue)) : (!*value && previousKnown && previousValue))
            collected.append(i);
    }
    for (const qsizetype index : std::as_const(collected))
        execute(index);
}

QList<AutomationEngine::Page> AutomationEngine::activePages() const
{
    QList<Page> pages;
    for (const QString &id : m_pageContainers) {
        const HmiWidget *container = m_context->registeredWidget(id);
        if (!container || !container->context() || container->currentPage() < 0)
            continue;
        // Visible only when every page container around it shows the page that holds it.
        bool shown = true;
        for (const QWidget *ancestor = container->parentWidget(); ancestor && shown;
             ancestor = ancestor->parentWidget()) {
            if (!automationIsPageContainer(ancestor))
                continue;
            const auto *outer = static_cast<const HmiWidget *>(ancestor);
            // For a container on page 1 of an outer container that shows page 0, the host of page
            // 0 is not its ancestor, so it is left out.
            const QWidget *host = outer->childHost(outer->currentPage());
            shown = host && host->isAncestorOf(container);
        }
        if (shown)
            pages.append(Page(id, container->currentPage()));
    }
    return pages;
}

void AutomationEngine::pagesChanged()
{
    if (m_state != State::Running)
        return;
    const QList<Page> now = activePages();
    const QList<Page> before = m_activePages;
    // Stored before the rules fire, so that a nested call compares with the new pages. The loops
    // below use the local copies, which such a call cannot change. Going from page 0 to page 1 of
    // one container leaves page 0 first, then enters page 1.
    m_activePages = now;
    for (const Page &page : before) {
        if (!now.contains(page))
            fire(AutomationTrigger::PageLeave, page);
    }
    for (const Page &page : now) {
        if (!before.contains(page))
            fire(AutomationTrigger::PageEnter, page);
    }
    // A page rule may have stopped the run; its timers stay stopped then.
    if (m_state != State::Running)
        return;
    for (const Rule &rule : std::as_const(m_rules)) {
        if (!rule.timer)
            continue;
        // Reads m_activePages and not the local list, because a page rule may have changed the
        // pages again.
        if (!rule.page.first.isEmpty() && !m_activePages.contains(rule.page))
            rule.timer->stop();
        else if (!rule.timer->isActive())
            rule.timer->start();
    }
}

void AutomationEngine::execute(qsizetype ruleIndex)
{
    // The outermost execution enters at depth 0 and the eighth nested one at depth 7; a ninth
    // finds 8 and is dropped.
    if (m_executionDepth >= kAutomationMaxDepth || ruleIndex >= m_rules.size())
        return;
    ++m_executionDepth;
    // A copy: the actions run anything, and the rule list must not be read through a stale reference.
    const QJsonArray actions = m_rules.at(ruleIndex).actions;
    const RuntimeContext::RuleSends sends(m_context, m_rules.at(ruleIndex).name);
    ProjectData *data = m_context->projectData();
    for (const QJsonValue &value : actions) {
        const QJsonObject action = value.toObject();
        const QString kind = action.value(QLatin1String("kind")).toString();
        const QString target = action.value(QLatin1String("target")).toString();
        if (kind == AutomationActionKind::TriggerButton) {
            HmiWidget *widget = m_context->registeredWidget(target);
            if (widget && widget->typeName() == WidgetType::PushButton)
                widget->triggerProgrammatically();
            continue;
        }
        const QVariant result = data->calculate(action.value(QLatin1String("expression")).toString());
        // Only this action is skipped; the ones after it still run.
        if (!result.isValid())
            continue;
        if (kind == AutomationActionKind::SetParameter) {
            // Parameters store booleans as words, unlike the 1 or 0 that writePoint sends to a
            // coil.
            const QString text = result.typeId() == QMetaType::Bool
                                     ? (result.toBool() ? QStringLiteral("true") : QStringLiteral("false"))
                                     : dataPointCommandText(result);
            data->setParameter(target, text, ProjectData::ParameterErrors::Ignore, std::nullopt);
        } else if (kind == AutomationActionKind::WritePoint) {
            writePoint(target, result);
        }
    }
    --m_executionDepth;
}

void AutomationEngine::writePoint(const QString &name, const QVariant &value)
{
    const QJsonObject properties = automationWriteProperties(findDataPoint(m_logic, name));
    if (properties.isEmpty())
        return;
    const bool isS7 = properties.contains(S7WritePoint);
    QString error;
    std::optional<QJsonObject> resolved = m_context->pointWriteProperties(
        properties, isS7 ? WidgetType::LineEdit : WidgetType::PushButton, &error);
    if (!resolved) {
        m_context->notifySendProblem(tr("联动规则"), error, NotifyType::Warning, {});
        return;
    }
    std::optional<QString> text = dataPointCommandText(value);
    if (isS7) {
        m_context->send(CommandEncoder::s7FromProperties(*resolved, text));
        return;
    }
    // A negative bit means the write is not aimed at a single register bit. Function code 5 writes
    // one coil, so its value is reduced to 1 or 0; other codes send the value's text.
    if (CommandEncoder::modbusBit(*resolved) < 0) {
        if (CommandEncoder::functionCode(resolved->value(QLatin1String("mbFunc")).toString()) == 5) {
            const std::optional<bool> on = bindingBoolean(value);
            if (!on)
                return;
            text = *on ? QStringLiteral("1") : QStringLiteral("0");
        }
    } else {
        const std::optional<bool> on = bindingBoolean(value);
        if (!on)
            return;
        // The encoder's bit actions begin with set ("置位") and reset ("复位").
        resolved->insert(QStringLiteral("mbBitAction"), CommandEncoder::bitActions().value(*on ? 0 : 1));
        // The bit action already says what to write, so no value text goes along.
        text.reset();
    }
    m_context->send(CommandEncoder::modbusFromProperties(*resolved, text));
}

} // namespace tmsl
