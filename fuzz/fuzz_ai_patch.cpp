// The widget, data point and alarm parts of a patch as a language model may write them, applied in
// the order the assistant applies them: removals, then updates or new widgets, then points and
// alarms.
#include "designer/ai/ai_patch_normalize.h"

#include <QJsonDocument>

#include "fuzz_check.h"

#include <cstdint>

using namespace tmsl;
using namespace tmsl::aipatch;

namespace {

// Walks parent first, then children, and appends to a list rather than a set so that repeats
// survive: ids a, b, a give three entries but only two distinct ones, which is how the caller
// notices a duplicate. A node without an id adds an empty string, which the caller rejects as
// well.
void collectSubtreeIds(const QJsonObject &node, QStringList &ids)
{
    ids.append(node.value(QLatin1String("id")).toString());
    for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
        collectSubtreeIds(child.toObject(), ids);
}

// The patch supplies its own starting tree under "widgets"; a missing or non-array value starts
// from an empty one.
void applyWidgets(const QJsonObject &patch)
{
    QJsonArray tree = patch.value(QLatin1String("widgets")).toArray();
    for (const QJsonValue &id : patch.value(QLatin1String("removeWidgetIds")).toArray()) {
        // The implicitly shared copy keeps its old value when the tree changes, so a removal that
        // reports false can be held to having changed nothing.
        const QJsonArray before = tree;
        if (!removeWidgetFromTree(tree, id.toString()))
            check(tree == before);
    }
    // Collected after the removals, so an entry naming a widget just removed counts as new, not as
    // an update.
    QSet<QString> ids;
    collectWidgetIds(tree, ids);
    int made = 0;
    // Stays fixed while made grows with each new widget, nested ones included: with two top-level
    // widgets, the first new one gets index 2 and the next 3.
    const int topLevel = int(tree.size());
    for (const QJsonValue &value : patch.value(QLatin1String("upsertWidgets")).toArray()) {
        const QJsonObject entry = value.toObject();
        const QString id = entry.value(QLatin1String("id")).toString().trimmed();
        if (!id.isEmpty() && ids.contains(id)) {
            QString type;
            check(updateExistingWidgetInTree(tree, id, entry, type));
            // An update never adds or drops a widget.
            QSet<QString> after;
            collectWidgetIds(tree, after);
            check(after == ids);
            continue;
        }
        // normalizeNewWidgetTree adds the new ids to ids itself, so the earlier set must be copied
        // first to tell fresh ids from taken ones.
        const QSet<QString> before = ids;
        QString error;
        const QJsonObject node = normalizeNewWidgetTree(entry, ids, topLevel + made, error);
        check(node.isEmpty() != error.isEmpty());
        // A refused entry ends the widget part, leaving later entries unapplied; applyLogic still
        // runs.
        if (node.isEmpty())
            return;
        ++made;
        // Every id of the new subtree is fresh, distinct and now in the set.
        QStringList madeIds;
        collectSubtreeIds(node, madeIds);
        const QSet<QString> distinct(madeIds.cbegin(), madeIds.cend());
        check(distinct.size() == madeIds.size() && !distinct.intersects(before) && !distinct.contains(QString()));
        check(ids == (before | distinct));
        const QString parentId = entry.value(QLatin1String("parentId")).toString();
        const QJsonArray unchanged = tree;
        // Without a parent, or when the container refuses the child, the widget goes to the top
        // level; the refusal must not have altered the tree.
        if (parentId.isEmpty() || !appendChildToContainer(tree, parentId, node)) {
            check(tree == unchanged);
            tree.append(node);
        }
    }
}

void applyLogic(const QJsonObject &patch)
{
    // Filled by the whole points loop before any alarm is normalised against it.
    QSet<QString> names;
    for (const QJsonValue &value : patch.value(QLatin1String("points")).toArray()) {
        const QJsonObject point = mergePointObject(value.toObject(), value.toObject());
        const QJsonValue binding = point.value(QLatin1String("binding"));
        check(!binding.isObject() || binding.toObject().isEmpty()
              || binding.toObject().value(QLatin1String("parseMode")).isString());
        names.insert(point.value(QLatin1String("name")).toString().trimmed());
    }
    for (const QJsonValue &value : patch.value(QLatin1String("alarms")).toArray()) {
        const QJsonObject alarm = normalizeAlarmObject(value.toObject(), names);
        for (const char *alias : {"name", "message", "point", "operator", "threshold"})
            check(!alarm.contains(QLatin1String(alias)));
        // The level may be absent, but toInt turns a string or a fraction such as 2.5 into 0,
        // which fails the range.
        if (alarm.contains(QLatin1String("level"))) {
            const int level = alarm.value(QLatin1String("level")).toInt();
            check(level >= 1 && level <= 3);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wraps the input without copying, so bytes must not outlive this call.
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString text = QString::fromUtf8(bytes);
    const QString mode = normalizeParseMode(text);
    check(normalizeParseMode(mode) == mode);
    const QString expression = normalizeSingleBindingExpression(text);
    check(normalizeSingleBindingExpression(expression) == expression);

    // Input that is not a JSON object gives an empty patch, and the loops below then have nothing
    // to do.
    const QJsonObject patch = QJsonDocument::fromJson(bytes).object();
    applyWidgets(patch);
    applyLogic(patch);
    const QJsonObject binding = mergeBindingObject(patch.value(QLatin1String("stored")).toObject(),
                                                   patch.value(QLatin1String("binding")).toObject());
    check(binding.isEmpty() || binding.value(QLatin1String("parseMode")).isString());
    normalizeCurveProperties(QStringLiteral("RealtimeChart"), patch);
    return 0;
}
