/*
 * Counts the open scopes and queues showings in one shared list, which the outermost destructor
 * runs and empties.
 */
#include "comm/latest_reading.h"

#include <QList>
#include <QPointer>

#include <utility>

namespace tmsl {

namespace {

struct PutOff {
    QPointer<QObject> receiver;
    void (*show)(QObject *) = nullptr;
};

int scopeDepth = 0;
QList<PutOff> putOff;

} // namespace

LatestReadingScope::LatestReadingScope()
{
    ++scopeDepth;
}

LatestReadingScope::~LatestReadingScope()
{
    // A scope opened by a show during the walk takes the depth from 1 to 2 and ends here, starting
    // no second walk.
    if (scopeDepth > 1) {
        --scopeDepth;
        return;
    }
    // Still open while they show, so that a reading handed meanwhile joins this walk.
    for (qsizetype i = 0; i < putOff.size(); ++i) {
        // Copied, because a show that defers again appends to the list and may move its elements.
        const PutOff each = putOff.at(i);
        if (each.receiver)
            each.show(each.receiver);
    }
    putOff.clear();
    scopeDepth = 0;
}

bool LatestReadingScope::defer(QObject *receiver, void (*show)(QObject *))
{
    if (scopeDepth == 0 || !receiver || !show)
        return false;
    putOff.append(PutOff{receiver, show});
    return true;
}

} // namespace tmsl
