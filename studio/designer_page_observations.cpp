// What the running preview reports back (endpoints seen per link, the latest line record per
// link) and how those hints, the data points' source cards and the automation rules follow a
// canvas id that changes.

#include "studio/designer_page.h"

#include "core/logic/data_point_rename.h"

#include <QJsonArray>

namespace tmsl {

namespace {

// Moves the hint stored under previous to current, replacing what current held; nothing when
// previous has none.
template <typename Hints>
void moveHint(Hints &hints, const QString &previous, const QString &current)
{
    const auto found = hints.constFind(previous);
    if (found == hints.cend())
        return;
    auto value = found.value();
    hints.remove(previous);
    hints.insert(current, value);
}

} // namespace

void DesignerPage::rememberEndpoint(const QString &linkId, const QString &endpoint)
{
    if (linkId.isEmpty())
        return;
    QStringList &seen = project.seenEndpoints[linkId];
    // A known endpoint keeps its place, so the chooser's list does not reorder under the user.
    if (seen.contains(endpoint))
        return;
    while (seen.size() >= maxSeenEndpoints)
        seen.removeFirst();
    seen.append(endpoint);
}

void DesignerPage::rememberTextSample(const QString &linkId, const Message &record)
{
    project.textSamples.insert(linkId, record);
}

void DesignerPage::followConnectionRename(const QString &previous, const QString &current)
{
    renameAutomationWidget(project.logic, previous, current);
    moveHint(project.seenEndpoints, previous, current);
    moveHint(project.textSamples, previous, current);

    const QLatin1StringView pointsKey("points");
    const QLatin1StringView bindingKey("binding");
    const QLatin1StringView sourceKey("sourceCardId");
    QJsonArray points = project.logic.value(pointsKey).toArray();
    for (qsizetype index = 0; index < points.size(); ++index) {
        QJsonObject point = points.at(index).toObject();
        QJsonObject binding = point.value(bindingKey).toObject();
        const QJsonValue source = binding.value(sourceKey);
        if (!source.isString() || source.toString() != previous)
            continue;
        binding.insert(sourceKey, current);
        point.insert(bindingKey, binding);
        points.replace(index, point);
    }
    // A project without logic keeps none, so its document does not grow a key it never had.
    if (!project.logic.isEmpty())
        project.logic.insert(pointsKey, points);
}

} // namespace tmsl
