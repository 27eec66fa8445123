#pragma once

// Widgets and data points looked up in a project's JSON by id, place or name, for checking what an
// edit, an import or a patch left in the project.

#include "core/document/project.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

namespace tmsl::test {

// The first widget of the id in the tree, depth first; empty when there is none.
inline QJsonObject findWidget(const QJsonArray &tree, const QString &id)
{
    for (const QJsonValue &value : tree) {
        const QJsonObject widget = value.toObject();
        if (widget.value(QLatin1StringView("id")).toString() == id)
            return widget;
        const QJsonObject inner = findWidget(widget.value(QLatin1StringView("children")).toArray(), id);
        if (!inner.isEmpty())
            return inner;
    }
    return {};
}

// The properties of the widget at the index of the list.
inline QJsonObject propertiesAt(const QJsonArray &widgets, int index)
{
    return widgets.at(index).toObject().value(QLatin1StringView("properties")).toObject();
}

// The first data point of the name; empty when there is none.
inline QJsonObject pointNamed(const Project &project, const QString &name)
{
    const QJsonArray points = project.logic.value(QLatin1StringView("points")).toArray();
    for (const QJsonValue &value : points)
        if (value.toObject().value(QLatin1StringView("name")).toString() == name)
            return value.toObject();
    return {};
}

} // namespace tmsl::test
