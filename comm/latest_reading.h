#pragma once
// Showing only the latest of a batch of readings.

#include <QObject>

namespace tmsl {

// While one lives (the hub opens one around the records of one read), a receiver that can show
// only the latest of its readings may put its showing off to the end of the outermost scope: a
// batch then costs it one showing, while points, alarms, charts and logs still see every reading
// in order. Scopes nest. GUI thread only.
class LatestReadingScope {
public:
    LatestReadingScope();
    // The outermost one calls every show put off meanwhile whose receiver is still alive, in the
    // order they were put off.
    ~LatestReadingScope();
    LatestReadingScope(const LatestReadingScope &) = delete;
    LatestReadingScope &operator=(const LatestReadingScope &) = delete;

    // Queues show(receiver) for the end of the outermost scope; false outside every scope, where
    // the receiver shows its reading at once.
    static bool defer(QObject *receiver, void (*show)(QObject *receiver));
};

} // namespace tmsl
