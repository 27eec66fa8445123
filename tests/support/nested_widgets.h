#pragma once

// A widget tree of count nested lists: the top-level list and count - 1 levels of "children",
// one group box per level, built in code because such files would be unreadable.

#include <QJsonArray>
#include <QJsonObject>

inline QJsonArray nestedWidgetLists(int count)
{
    QJsonArray level;
    for (int depth = count - 1; depth >= 0; --depth) {
        QJsonObject widget{{QStringLiteral("id"), QStringLiteral("g%1").arg(depth)},
                           {QStringLiteral("type"), QStringLiteral("GroupBox")}};
        if (depth < count - 1)
            widget.insert(QStringLiteral("children"), level);
        level = QJsonArray{widget};
    }
    return level;
}
