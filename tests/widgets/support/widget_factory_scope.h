// The widget library's factory for the life of a scope, so that a project builds the real widget
// classes instead of the runtime's placeholders.
#pragma once

#include "runtime/hmi_widget_factory.h"
#include "widgets/widget_factory.h"

namespace tmsl::test {

// Installs the widget library's factory for its lifetime; the previous factory comes back at the end.
class WidgetFactoryScope {
public:
    WidgetFactoryScope() : m_previous(installHmiWidgetFactory()) {}
    ~WidgetFactoryScope() { setHmiWidgetFactory(std::move(m_previous)); }
    WidgetFactoryScope(const WidgetFactoryScope &) = delete;
    WidgetFactoryScope &operator=(const WidgetFactoryScope &) = delete;

private:
    HmiWidgetFactory m_previous;
};

} // namespace tmsl::test
