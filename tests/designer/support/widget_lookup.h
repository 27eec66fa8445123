#pragma once

// Widgets and data points looked up in a project's JSON by place or name, for checking what an
// edit, an import or a patch left in the project (by id: widgetById of the designer).

#include "core/document/project.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

namespace tmsl::test {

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
