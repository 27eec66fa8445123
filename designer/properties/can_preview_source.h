#pragma once

// One CAN card with one of its sub-channels on the route of a binding or a command: what a preview
// needs to encode or suggest a CAN command for it without a running project.

#include "core/can/can_signal_set.h"
#include "core/can/isotp.h"

#include <QString>

#include <optional>

namespace tmsl {

struct CanPreviewSource {
    QString cardId;
    // Built from the card's DBC file and inline signal lines; absent when either cannot be read
    // (or the ISO-TP pairing rules do not parse), with signalProblem saying why.
    std::optional<CanSignalSet> signalSet;
    QString signalProblem;
    QString initialState;
    // A transport word such as "J1939", "GB/T 27930" or "ISO-TP".
    QString transport;
    // Only for "ISO-TP" with a signal set.
    std::optional<IsoTp::Rules> isoTpRules;
    // The route's sub-channel on this card, e.g. "CAN0"; empty when the route names none.
    QString channel;
    // Unset only in a default-constructed source.
    std::optional<bool> canFd;

    // The card id, with " · " and the channel when there is one.
    QString displayName() const
    {
        return channel.isEmpty() ? cardId : cardId + QStringLiteral(" · ") + channel;
    }
    // Only a known classic-CAN source refuses CAN FD frames; an unknown one does not.
    bool refusesCanFd() const { return canFd.has_value() && !*canFd; }
    // The payload builder's J1939 flag.
    bool j1939Transport() const { return transport == u"J1939" || transport == u"GB/T 27930"; }
};

} // namespace tmsl
