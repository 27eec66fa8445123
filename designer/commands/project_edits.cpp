/*
 * Finds and edits single rows inside a project's JSON and merges the changes of one edited copy
 * into another copy. Qt hands out JSON rows and arrays as copies here, so a change is made on the
 * copy and then written back level by level up to the project. The merge starts in
 * applyFormatChanges, pairs rows by a key text in changedRows and goes field by field in
 * applyFieldChanges, which calls changedRows again for nested children.
 */
#include "designer/commands/project_edits.h"

#include <QHash>
#include <QSet>

namespace tmsl {

namespace {

QString projectEditsRowText(const QJsonValue &row, const QString &key)
{
    return row.toObject().value(key).toString();
}

} // namespace

int logicRow(const QJsonArray &rows, const QString &key, const QString &value)
{
    for (qsizetype i = 0; i < rows.size(); ++i) {
        if (projectEditsRowText(rows.at(i), key) == value)
            return int(i);
    }
    return -1;
}

void editLogicEntry(Project &project, const QString &arrayName, const QString &key, const QString &value,
                    const std::function<void(QJsonObject &)> &edit)
{
    // A missing array ends the edit here as well, so no empty array is created under arrayName.
    const QJsonValue stored = project.logic.value(arrayName);
    if (!stored.isArray())
        return;
    QJsonArray rows = stored.toArray();
    const int index = logicRow(rows, key, value);
    if (index < 0)
        return;
    QJsonObject row = rows.at(index).toObject();
    edit(row);
    rows[index] = row;
    project.logic.insert(arrayName, rows);
}

namespace {

// 1 when found and changed, 0 when the first node with the id refused, -1 when not found.
int replaceCardPropertyIn(QJsonArray &widgets, const QString &id, const QString &type, const QString &key,
                          const QJsonValue &expected, const QJsonValue &value)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        QJsonObject node = widgets.at(i).toObject();
        if (node.value(QLatin1String("id")).toString() == id) {
            QJsonObject properties = node.value(QLatin1String("properties")).toObject();
            // Returning 0 ends the whole search, so a later widget with the same id is not tried.
            // An absent property reads as Undefined and therefore differs from an expected null.
            if (node.value(QLatin1String("type")).toString() != type || properties.value(key) != expected)
                return 0;
            properties.insert(key, value);
            node.insert(QLatin1String("properties"), properties);
            widgets[i] = node;
            return 1;
        }
        const QJsonValue children = node.value(QLatin1String("children"));
        if (!children.isArray())
            continue;
        QJsonArray nested = children.toArray();
        // nested is a copy, so after a change deeper down each level has to store it in its own
        // node and array; otherwise the change would be lost on the way up.
        const int found = replaceCardPropertyIn(nested, id, type, key, expected, value);
        if (found == 1) {
            node.insert(QLatin1String("children"), nested);
            widgets[i] = node;
        }
        if (found >= 0)
            return found;
    }
    return -1;
}

} // namespace

bool replaceCardProperty(QJsonArray &widgets, const QString &id, const QString &type, const QString &key,
                         const QJsonValue &expected, const QJsonValue &value)
{
    QJsonArray changed = widgets;
    if (replaceCardPropertyIn(changed, id, type, key, expected, value) != 1)
        return false;
    widgets = changed;
    return true;
}

// Trace: "Point" has no digits, so i ends at -1 and a 1 is prepended, giving "Point1"; "T09"
// carries to "T10"; "T99" turns to "00" first and becomes "T100".
QString nextPointName(const QString &base, const QStringList &names)
{
    qsizetype digitsStart = base.size();
    while (digitsStart > 0 && base.at(digitsStart - 1) >= QLatin1Char('0') && base.at(digitsStart - 1) <= QLatin1Char('9'))
        --digitsStart;
    const QString stem = base.left(digitsStart);
    QString digits = base.mid(digitsStart);
    const QSet<QString> taken(names.cbegin(), names.cend());
    // Every round adds a candidate not seen before, so this ends after at most names.size() + 1 rounds.
    for (;;) {
        qsizetype i = digits.size() - 1;
        for (; i >= 0; --i) {
            if (digits.at(i) != QLatin1Char('9')) {
                digits[i] = QChar(digits.at(i).unicode() + 1);
                break;
            }
            digits[i] = QLatin1Char('0');
        }
        if (i < 0)
            digits.prepend(QLatin1Char('1'));
        const QString candidate = stem + digits;
        if (!taken.contains(candidate))
            return candidate;
    }
}

// With before {a:1, b:2}, after {a:3} and current {a:1, b:5, c:9} the result is {a:3, c:9}: b goes
// although current had changed it, and c, which the edit did not touch, stays. The two early
// returns cover an edit without changes and a current still equal to before.
QJsonObject applyFieldChanges(const QJsonObject &current, const QJsonObject &before, const QJsonObject &after)
{
    if (before == after)
        return current;
    if (current == before)
        return after;
    QJsonObject result = current;
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        if (!after.contains(it.key()))
            result.remove(it.key());
    }
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        const QJsonValue b = before.value(it.key());
        const QJsonValue a = it.value();
        if (a == b)
            continue;
        // Children are merged row by row by id; other arrays are replaced whole by the edited one,
        // whatever current holds there.
        if (it.key() == QLatin1String("children") && a.isArray() && b.isArray()) {
            result.insert(it.key(), changedRows(current.value(it.key()).toArray(), b.toArray(), a.toArray(),
                                                QStringLiteral("id")));
        } else if (a.isObject() && b.isObject()) {
            result.insert(it.key(), applyFieldChanges(current.value(it.key()).toObject(), b.toObject(), a.toObject()));
        } else {
            result.insert(it.key(), a);
        }
    }
    return result;
}

// Only rows whose key text occurs in all three arrays are merged. Rows added or removed between
// before and after are ignored, and current keeps its length and order.
QJsonArray changedRows(QJsonArray current, const QJsonArray &before, const QJsonArray &after, const QString &key)
{
    // The last row with a text is the indexed one.
    QHash<QString, qsizetype> beforeIndex;
    for (qsizetype i = 0; i < before.size(); ++i)
        beforeIndex.insert(projectEditsRowText(before.at(i), key), i);
    QHash<QString, qsizetype> currentIndex;
    for (qsizetype i = 0; i < current.size(); ++i)
        currentIndex.insert(projectEditsRowText(current.at(i), key), i);
    for (const QJsonValue &row : after) {
        const QString text = projectEditsRowText(row, key);
        const auto b = beforeIndex.constFind(text);
        if (b == beforeIndex.constEnd())
            continue;
        const QJsonValue beforeRow = before.at(*b);
        if (beforeRow == row)
            continue;
        const auto c = currentIndex.constFind(text);
        if (c == currentIndex.constEnd())
            continue;
        current[*c] = applyFieldChanges(current.at(*c).toObject(), beforeRow.toObject(), row.toObject());
    }
    return current;
}

void applyFormatChanges(Project &current, const Project &before, const Project &after)
{
    current.serial = applyFieldChanges(current.serial, before.serial, after.serial);
    current.frameTemplates = applyFieldChanges(current.frameTemplates, before.frameTemplates, after.frameTemplates);
    if (before.widgets != after.widgets)
        current.widgets = changedRows(current.widgets, before.widgets, after.widgets, QStringLiteral("id"));
    const QJsonValue beforePoints = before.logic.value(QLatin1String("points"));
    const QJsonValue afterPoints = after.logic.value(QLatin1String("points"));
    // Only the points of logic are merged; its other entries stay as current has them. Without the
    // comparison an unchanged edit would still insert "points" into a logic that lacks it.
    if (beforePoints != afterPoints) {
        current.logic.insert(QLatin1String("points"),
                             changedRows(current.logic.value(QLatin1String("points")).toArray(), beforePoints.toArray(),
                                         afterPoints.toArray(), QStringLiteral("name")));
    }
}

} // namespace tmsl
