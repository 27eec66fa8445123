// What the running preview reports back to the design page: the peers seen on each connection and
// the latest text record of each, kept with the project as hints for binding widgets (never saved).

#include "studio/designer_page.h"

namespace tmsl {

namespace {
// Enough for the peers a panel talks to; a busy server must not grow the list without end.
constexpr int kMaxSeenEndpoints = 16;
} // namespace

void DesignerPage::rememberEndpoint(const QString &connectionId, const QString &endpoint)
{
    if (connectionId.isEmpty())
        return;
    QStringList &seen = project.seenEndpoints[connectionId];
    if (seen.contains(endpoint))
        return;
    seen.append(endpoint);
    while (seen.size() > kMaxSeenEndpoints)
        seen.removeFirst();
}

void DesignerPage::rememberTextSample(const QString &connectionId, const Message &message)
{
    project.textSamples.insert(connectionId, message);
}

} // namespace tmsl
