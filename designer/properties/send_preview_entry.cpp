#include "designer/properties/send_preview_entry.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/encoder/input_ids.h"
#include "core/protocol/data_route.h"
#include "core/text/line_input.h"
#include "designer/properties/command_input_sources.h"
#include "designer/properties/property_rows.h"

#include <QHash>
#include <QJsonValue>
#include <QLatin1StringView>

#include <utility>

namespace tmsl {

namespace {

// A stored initial value as the sample's variant: number, boolean or text as stored.
QVariant sampleVariant(const QJsonValue &value)
{
    return value.isUndefined() ? QVariant() : value.toVariant();
}

// The "initialValue" of the first point of each name, as the parameter lookup finds it.
using ParameterValues = QHash<QString, QJsonValue>;

CommandInputSample lineEditSample(const QJsonObject &properties, const ParameterValues &parameters)
{
    CommandInputSample sample;
    const QString parameter = properties.value(QLatin1StringView("parameterName")).toString();
    const QJsonValue initial = parameter.isEmpty() ? QJsonValue(QJsonValue::Undefined)
                                                   : parameters.value(parameter, QJsonValue(QJsonValue::Undefined));
    if (!initial.isUndefined() && !initial.isNull())
        sample.value = initial.toVariant();
    else
        sample.value = properties.value(QLatin1StringView("text")).toString();
    sample.label = properties.value(QLatin1StringView("title")).toString().trimmed();
    LineInputRules rules(properties);
    if (rules.type != 0)
        sample.rules = std::move(rules);
    return sample;
}

} // namespace

CommandInputSamples inputDefaults(const QJsonArray &widgets, const Project *project)
{
    CommandInputSamples samples;
    const QJsonObject enumTables = project ? project->enumTables : QJsonObject();
    const QJsonArray points = project ? project->logic.value(QLatin1StringView("points")).toArray() : QJsonArray();
    // One pass instead of a search of every point per line edit.
    ParameterValues parameters;
    parameters.reserve(points.size());
    for (const QJsonValue &value : points) {
        const QJsonObject point = value.toObject();
        const QString name = point.value(QLatin1StringView("name")).toString();
        if (!parameters.contains(name))
            parameters.insert(name, point.value(QLatin1StringView("initialValue")));
    }
    visitWidgets(widgets, [&](const QJsonObject &node) {
        const QString id = node.value(QLatin1StringView("id")).toString();
        if (id.isEmpty())
            return true;
        const QString type = node.value(QLatin1StringView("type")).toString();
        const QJsonObject properties = node.value(QLatin1StringView("properties")).toObject();
        if (type == u"LineEdit") {
            samples.insert(widgetInputId(id), lineEditSample(properties, parameters));
        } else if (type == u"ComboBox") {
            CommandInputSample sample;
            sample.value = defaultDropdownValue(properties, enumTables);
            samples.insert(widgetInputId(id), sample);
        }
        return true;
    });
    for (const QJsonValue &value : points) {
        if (!value.isObject())
            continue;
        const QJsonObject point = value.toObject();
        const QString name = point.value(QLatin1StringView("name")).toString();
        CommandInputSample sample;
        sample.value = sampleVariant(point.value(QLatin1StringView("initialValue")));
        sample.label = name;
        samples.insert(pointInputId(name), sample);
    }
    return samples;
}

QList<CanPreviewSource> commandCanSources(const Project *project, const QJsonArray &widgets,
                                          const QJsonObject &properties)
{
    if (properties.value(QLatin1StringView("commandMode")).toString() != u"CAN")
        return {};
    DataRoute route;
    route.linkId = properties.value(QLatin1StringView("commandTargetId")).toString();
    route.endpoint = properties.value(QLatin1StringView("commandEndpoint")).toString();
    return canNames(project, widgets, route).sources;
}

} // namespace tmsl
