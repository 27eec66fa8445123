#pragma once
// The mosquitto broker the MQTT benchmarks share, and the event-loop spin they wait with.

#include "tests/support/mosquitto_broker.h"

#include <QCoreApplication>
#include <QDeadlineTimer>

#include <functional>

namespace tmsl::bench {

// The broker of the whole run, started on first use; null when it cannot start.
inline test::MosquittoBroker *sharedBroker()
{
    static test::MosquittoBroker instance;
    static const bool started = [] {
        QString error;
        const bool ok = instance.start(&error);
        if (!ok)
            qWarning("mosquitto: %s", qPrintable(error));
        return ok;
    }();
    return started ? &instance : nullptr;
}

// Turns the event loop in steps of at most 5 ms until done() holds; false after the time.
inline bool spinUntil(const std::function<bool()> &done, int milliseconds = 10000)
{
    QDeadlineTimer deadline(milliseconds);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

} // namespace tmsl::bench
