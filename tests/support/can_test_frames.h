#pragma once

// A received CAN frame with its payload written as hex digits.

#include "core/can/can_frame.h"

#include <QByteArray>

inline tmsl::CanFrame canFrame(quint32 id, bool extended, const char *hex)
{
    tmsl::CanFrame result;
    result.id = id;
    result.extended = extended;
    result.data = QByteArray::fromHex(hex);
    return result;
}
