#pragma once

// The ground of the widget tests: the runtime harness (running projects on loopback peers, the
// confirmation helpers, the notification spy, isolated settings) with the widget library's own
// factory installed, so that a project builds the real widget classes.

#include "tests/runtime/runtime_harness.h"
#include "tests/widgets/support/widget_factory_scope.h"
