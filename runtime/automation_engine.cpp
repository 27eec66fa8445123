#include "runtime/automation_engine.h"

#include "core/document/project.h"
#include "runtime/runtime_context.h"

namespace tmsl {

AutomationEngine::AutomationEngine(RuntimeContext *context) : QObject(context), m_context(context) {}

void AutomationEngine::configure(const Project &project)
{
    stop();
    m_rules = project.logic.value(QStringLiteral("rules")).toArray();
}

void AutomationEngine::start()
{
    m_running = true;
}

void AutomationEngine::stop()
{
    m_running = false;
}

} // namespace tmsl
