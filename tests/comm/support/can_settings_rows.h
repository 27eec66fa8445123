#pragma once

// CAN settings as a column of a test's rows, declared once for the tests that share a unity batch:
// a second declaration there would specialise the same template twice.

#include "core/can/can_settings.h"

#include <QMetaType>

Q_DECLARE_METATYPE(tmsl::CanSettings)
