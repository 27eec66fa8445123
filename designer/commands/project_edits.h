#pragma once

#include "core/document/project.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace tmsl {

// Handle through which pages and dialogs that do not own the project read a copy of it and change
// it as one undo step named by the label.
struct ProjectEdits {
    std::function<Project()> snapshot;
    std::function<void(const std::function<void(Project &)> &edit, const QString &label)> apply;
};

// Index of the first row whose field `key` (as text; non-objects and non-strings read as "") equals
// `value`; -1 when none.
int logicRow(const QJsonArray &rows, const QString &key, const QString &value);

// Edits a copy of the matching row of the logic array `arrayName` and writes it back; without a
// match the project is untouched and `edit` is not called.
void editLogicEntry(Project &project, const QString &arrayName, const QString &key, const QString &value,
                    const std::function<void(QJsonObject &)> &edit);

// Compare-and-set of one property of the first widget with `id`, however deeply nested: changes
// it only while the widget has `type` and the property still equals `expected`.
bool replaceCardProperty(QJsonArray &widgets, const QString &id, const QString &type, const QString &key,
                         const QJsonValue &expected, const QJsonValue &value);

// The base's trailing digit run counted up in its own width (at least once), skipping taken names.
QString nextPointName(const QString &base, const QStringList &names);

// Three-way merges: changes made between `before` and `after` are replayed onto `current`.
QJsonObject applyFieldChanges(const QJsonObject &current, const QJsonObject &before, const QJsonObject &after);
QJsonArray changedRows(QJsonArray current, const QJsonArray &before, const QJsonArray &after, const QString &key);
void applyFormatChanges(Project &current, const Project &before, const Project &after);

} // namespace tmsl
