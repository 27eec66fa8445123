#pragma once

// The in-process virtual adapter ("虚拟 CAN"). Private to the CAN drivers: the factory makes it,
// and the bus table is open to checks. The driver class itself stays in its source file.

#include "comm/can/can_backend.h"

#include <QStringList>

#include <memory>

namespace tmsl {

// A new, closed virtual driver without a parent. Its channel, trimmed and case-folded, names the
// bus it joins; "loopback" and an empty channel make it receive its own frames and nobody else's.
// Opening never fails; frames reach the other members as one-frame batches on their own threads.
std::unique_ptr<CanBackend> createVirtualCanBackend();

// The names of the buses that have members now, sorted. A bus exists only while it has one.
QStringList virtualCanBusNames();

} // namespace tmsl
