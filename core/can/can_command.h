#pragma once

// The CAN part of an encoded command: what a widget asks to send on a CAN channel, before the
// channel's signal set turns it into a payload.

#include <QByteArray>
#include <QString>

#include <optional>

namespace tmsl {

struct CanCommand {
    QString canId;
    bool fd = false;
    // Set and above 0: resend at this period; set and 0: once; unset: the database's cycle.
    std::optional<qint32> cycleMs;
    QString signalText;
    std::optional<QByteArray> payload;
    QString payloadError;
    bool templateFields = false;

    friend bool operator==(const CanCommand &, const CanCommand &) = default;
};

} // namespace tmsl
