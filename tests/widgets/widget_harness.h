#pragma once

// The ground of the widget tests: the runtime harness (running projects on loopback peers, the
// confirmation helpers, the notification spy, isolated settings) with the widget library's own
// factory installed, so that a project builds the real widget classes.

#include "runtime/hmi_widget_factory.h"
#include "tests/runtime/runtime_harness.h"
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
