/*
 * Finds a change block in an assistant's answer and works it into a copy of a project.
 * extractPatch picks and parses the block, then applyPatchObject edits JSON copies section by
 * section and collects a readable line per change. The order of the sections matters: upserts need
 * the ids left after removals, and alarms need the point names left after the point step. The
 * finished document goes through Project::validate and, when a basis project is given, a three-way
 * comparison that refuses to undo edits made in between. Results are handed out only after both
 * checks, so a refused patch leaves the caller's project and lists alone.
 */
#include "designer/ai/ai_service.h"

#include "core/catalog/widget_meta.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"
#include "designer/ai/ai_patch_normalize.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QRegularExpression>
#include <QUuid>

#include <algorithm>
#include <climits>
#include <cmath>

namespace tmsl {

using namespace aipatch;

namespace {

QString patchTypeName(const QString &type)
{
    // An update takes its type from the patch without a registry lookup, so the type may be
    // unknown here; the change line then shows the raw type text.
    const WidgetMeta *meta = WidgetRegistry::instance().find(type);
    return meta ? translated(meta->displayName) : type;
}

// Serves the preview line only: the document keeps the number as the patch gave it and leaves the
// judgement to validation. Fractions and values outside the int range give the fallback, so 1024
// stays 1024 while 800.5 or 1e10 shows the project's own size.
int patchInteger(const QJsonValue &value, int fallback)
{
    if (!value.isDouble())
        return fallback;
    const double number = value.toDouble();
    // The range test has to come before the cast, because converting an out-of-range double to int
    // is undefined.
    if (number != std::floor(number) || number < INT_MIN || number > INT_MAX)
        return fallback;
    return int(number);
}

// The file paths an upserted widget's properties set, also inside its CAN channel and TCP target
// rows, so the proposal names every file a patch points at.
void collectPatchAssetLines(const QString &id, const QJsonObject &entry, QStringList &lines)
{
    static const QStringList pathKeys{QStringLiteral("imagePath"), QStringLiteral("dbcFile"),
                                      QStringLiteral("modbusMapFile")};
    // Reads the patch entry rather than the merged widget, so a path the widget already had and
    // the patch does not mention gives no line. Blank paths are skipped.
    const auto fromObject = [&](const QJsonObject &object) {
        for (const QString &key : pathKeys) {
            const QString path = object.value(key).toString().trimmed();
            if (!path.isEmpty())
                lines.append(translated("设置文件路径：%1 → %2").arg(id, path));
        }
    };
    const QJsonObject properties = entry.value(QLatin1String("properties")).toObject();
    fromObject(properties);
    // A missing or mistyped row list converts to an empty array, and a row that is no object to an
    // empty object, so neither needs a check of its own.
    for (const char *rowsKey : {"canChannels", "tcpTargets"}) {
        for (const QJsonValue &row : properties.value(QLatin1String(rowsKey)).toArray())
            fromObject(row.toObject());
    }
}

// The sections that take part in the conflict check. All three sides must be built by this one
// function, since a member present on one side alone would read as an addition or a deletion.
// Differences elsewhere in the project do not count as conflicts.
QJsonObject comparisonView(const Project &project)
{
    return QJsonObject{{QStringLiteral("widgets"), project.widgets},
                       {QStringLiteral("logic"), project.logic},
                       {QStringLiteral("enumTables"), project.enumTables},
                       {QStringLiteral("frameTemplates"), project.frameTemplates},
                       {QStringLiteral("canvas"), QJsonObject{{QStringLiteral("width"), project.canvasWidth},
                                                              {QStringLiteral("height"), project.canvasHeight},
                                                              {QStringLiteral("gridSize"), project.gridSize}}}};
}

// A list split into its order and its content: a QJsonObject iterates by key, so the sequence of
// the items would be lost without the separate key list.
struct KeyedList {
    QStringList keys;
    QJsonObject items;
};

// Items with the same key all stay in keys, while items holds the last of them; an item without
// the key is filed under the empty string.
KeyedList keyedListOf(const QJsonArray &array, const QString &itemKey)
{
    KeyedList list;
    for (const QJsonValue &item : array) {
        const QString key = item.toObject().value(itemKey).toString();
        list.keys.append(key);
        list.items.insert(key, item);
    }
    return list;
}

// Keeps the order of keys, so two lists reduced to their common keys can be compared for relative
// order alone.
QStringList keysKnownTo(const QStringList &keys, const QJsonObject &items)
{
    QStringList kept;
    for (const QString &key : keys) {
        if (items.contains(key))
            kept.append(key);
    }
    return kept;
}

// Whether proposed would overwrite an edit that turned basis into current; key is the name the
// three values stand under in their parent, empty at the top. A missing member is undefined.
bool overwritesEdit(const QJsonValue &basis, const QJsonValue &current, const QJsonValue &proposed, const QString &key)
{
    // Either nobody edited the value, or the patch leaves the edit as it is. With basis 1, current
    // 2 and proposed 2 there is no conflict; with proposed 3 the call runs on to the end and
    // reports one.
    if (basis == current || current == proposed)
        return false;
    // An undefined basis is let in because the object may have been added since; its members are
    // then compared against nothing.
    if (current.isObject() && proposed.isObject() && (basis.isObject() || basis.isUndefined())) {
        const QJsonObject basisObject = basis.toObject();
        const QJsonObject currentObject = current.toObject();
        const QJsonObject proposedObject = proposed.toObject();
        // A member missing from proposed arrives as undefined, so a patch that deletes something
        // edited in the meantime is a conflict. A member found in proposed alone is not visited: a
        // plain addition overwrites nothing.
        for (auto it = currentObject.begin(); it != currentObject.end(); ++it) {
            if (overwritesEdit(basisObject.value(it.key()), it.value(), proposedObject.value(it.key()), it.key()))
                return true;
        }
        // The loop above cannot see members that the edit deleted. If such a member is back in
        // proposed, the patch would undo the deletion.
        for (auto it = basisObject.begin(); it != basisObject.end(); ++it) {
            if (!currentObject.contains(it.key()) && proposedObject.contains(it.key()))
                return true;
        }
        return false;
    }
    // Lists whose items have an identity are compared item by item, so an edit to one widget does
    // not clash with a patch to another. Lists under other names are compared as a whole.
    static const QStringList keyedLists{QStringLiteral("widgets"), QStringLiteral("children"), QStringLiteral("points"),
                                        QStringLiteral("alarms"), QStringLiteral("rules")};
    if (current.isArray() && proposed.isArray() && (basis.isArray() || basis.isUndefined()) && keyedLists.contains(key)) {
        const QString itemKey = key == QLatin1String("points") || key == QLatin1String("rules") ? QStringLiteral("name")
                                                                                                 : QStringLiteral("id");
        const KeyedList basisList = keyedListOf(basis.toArray(), itemKey);
        const KeyedList currentList = keyedListOf(current.toArray(), itemKey);
        const KeyedList proposedList = keyedListOf(proposed.toArray(), itemKey);
        // Order counts only if the edit changed the key sequence, and then only among the keys
        // both sides share. Basis A,B and current B,A accept proposed B,A,C, since the shared part
        // is B,A on both sides, but refuse A,B.
        if (currentList.keys != basisList.keys
            && keysKnownTo(currentList.keys, proposedList.items) != keysKnownTo(proposedList.keys, currentList.items))
            return true;
        // With the order settled, the items are compared as members of an object, which also
        // catches items the edit removed and the patch brings back.
        return overwritesEdit(basis.isUndefined() ? QJsonValue(QJsonValue::Undefined) : QJsonValue(basisList.items),
                              currentList.items, proposedList.items, QString());
    }
    // What is left are plain values, mixed types and unkeyed lists, changed by the edit and
    // different again in proposed. There is no finer level to compare, so even changes to separate
    // elements of an unkeyed list conflict.
    return true;
}

} // namespace

// project is the state the patch is applied to; basis, when given, is the earlier state against
// which the edits in project are recognised. The output pointers may be null.
bool AiService::applyPatchObject(const Project &project, const QJsonObject &patch, Project *result,
                                 QStringList *changes, QStringList *widgetIds, QString *error, const Project *basis)
{
    // The steps work on copies: tree, enumTables and logic are edited apart and put back into
    // document when complete, and project itself is not changed.
    QJsonObject document = project.toJson();
    QJsonArray tree = project.widgets;
    QStringList lines;
    QStringList touched;

    const QJsonValue wholeTree = patch.value(QLatin1String("widgets"));
    // A full tree replaces the current one only if the patch has no "upsertWidgets"; with both
    // present the full tree is ignored. The line counts the entries at the top level, not nested
    // widgets.
    if (wholeTree.isArray() && !patch.contains(QLatin1String("upsertWidgets"))) {
        tree = Project::fromTrustedJson(patch).widgets;
        lines.append(translated("更新全部画布控件 (%1 个)").arg(wholeTree.toArray().size()));
    }

    if (patch.value(QLatin1String("canvas")).isObject()) {
        // A merge, so a patch that gives only a width of 1024 for an 800 × 480 canvas yields 1024
        // × 480.
        const QJsonObject canvas = mergeJsonObjects(document.value(QLatin1String("canvas")).toObject(),
                                                    patch.value(QLatin1String("canvas")).toObject());
        document.insert(QStringLiteral("canvas"), canvas);
        lines.append(translated("调整画布尺寸为 %1 × %2")
                         .arg(patchInteger(canvas.value(QLatin1String("width")), project.canvasWidth))
                         .arg(patchInteger(canvas.value(QLatin1String("height")), project.canvasHeight)));
    }

    const QJsonValue removals = patch.value(QLatin1String("removeWidgetIds"));
    // Removal runs before the ids are collected and before the upserts, so a patch can delete a
    // widget and add another under the freed id. An id that is not in the tree leaves no change
    // line.
    if (removals.isArray()) {
        for (const QJsonValue &entry : removals.toArray()) {
            const QString id = entry.toString().trimmed();
            if (!id.isEmpty() && removeWidgetFromTree(tree, id))
                lines.append(translated("删除控件：%1").arg(id));
        }
    }

    // normalizeNewWidgetTree adds each id it hands out to this set, which keeps the new widgets of
    // one patch from colliding with each other as well as with the tree.
    QSet<QString> knownIds;
    collectWidgetIds(tree, knownIds);

    const QJsonValue upserts = patch.value(QLatin1String("upsertWidgets"));
    if (upserts.isArray()) {
        // New widgets without coordinates are placed by slot, continuing after the top-level ones:
        // with five of them the first newcomer gets slot 5 and lands at x 250, y 190.
        int slot = int(tree.size());
        for (const QJsonValue &value : upserts.toArray()) {
            if (!value.isObject())
                continue;
            const QJsonObject entry = value.toObject();
            const QString id = entry.value(QLatin1String("id")).toString().trimmed();
            QString type;
            // An id found in the tree means update. An empty or unknown id falls through to the
            // creation of a new widget, which needs a valid type.
            if (!id.isEmpty() && updateExistingWidgetInTree(tree, id, entry, type)) {
                lines.append(translated("修改控件：%1 (%2)").arg(patchTypeName(type), id));
                collectPatchAssetLines(id, entry, lines);
                touched.append(id);
                continue;
            }
            QString normaliseError;
            const QJsonObject node = normalizeNewWidgetTree(entry, knownIds, slot, normaliseError);
            // An empty object is the failure signal of normalizeNewWidgetTree. One bad entry
            // refuses the whole patch instead of applying half of it.
            if (node.isEmpty())
                return fail(error, normaliseError);
            // Read back from the node, since a blank or taken id in the entry has been replaced by
            // a generated one.
            const QString nodeId = node.value(QLatin1String("id")).toString();
            const QString name = patchTypeName(node.value(QLatin1String("type")).toString());
            const QString parent = entry.value(QLatin1String("parentId")).toString().trimmed();
            // The parent is looked up in the tree as built so far, so a container added by the
            // same patch must come before its children in the list. If it is not found, the widget
            // goes to the top level.
            if (!parent.isEmpty() && appendChildToContainer(tree, parent, node)) {
                lines.append(translated("新增子控件：%1 (%2 → %3)").arg(name, nodeId, parent));
            } else {
                tree.append(node);
                lines.append(translated("新增控件：%1 (%2)").arg(name, nodeId));
            }
            collectPatchAssetLines(nodeId, entry, lines);
            touched.append(nodeId);
            ++slot;
        }
    }
    document.insert(QStringLiteral("widgets"), tree);

    QJsonObject enumTables = project.enumTables;
    if (patch.contains(QLatin1String("enumTables"))) {
        const QJsonValue tables = patch.value(QLatin1String("enumTables"));
        if (!tables.isObject())
            return fail(error, translated("工程枚举表必须是对象"));
        const QJsonObject given = tables.toObject();
        for (auto it = given.begin(); it != given.end(); ++it) {
            // Null deletes the table; another value replaces the table of that name as a whole,
            // without merging entries. Its shape is left to Project::validate.
            if (it.value().isNull()) {
                enumTables.remove(it.key());
                lines.append(translated("删除枚举表：%1").arg(it.key()));
            } else {
                enumTables.insert(it.key(), it.value());
                lines.append(translated("配置枚举表：%1").arg(it.key()));
            }
        }
    }
    // An emptied map is taken out of the document instead of being stored as an empty object.
    if (enumTables.isEmpty())
        document.remove(QStringLiteral("enumTables"));
    else
        document.insert(QStringLiteral("enumTables"), enumTables);

    const QJsonValue templatesValue = patch.value(QLatin1String("frameTemplates"));
    if (templatesValue.isObject()) {
        QJsonObject templates = document.value(QLatin1String("frameTemplates")).toObject();
        const QJsonObject given = templatesValue.toObject();
        for (auto it = given.begin(); it != given.end(); ++it) {
            // Same rule as for the enum tables, except that a value that is neither null nor an
            // object is skipped.
            if (it.value().isNull()) {
                templates.remove(it.key());
                lines.append(translated("删除帧模板：%1").arg(it.key()));
            } else if (it.value().isObject()) {
                templates.insert(it.key(), it.value());
                const QJsonValue name = it.value().toObject().value(QLatin1String("name"));
                lines.append(translated("配置帧模板：%1 (%2)").arg(name.toString().isEmpty() ? it.key() : name.toString(), it.key()));
            }
        }
        if (templates.isEmpty())
            document.remove(QStringLiteral("frameTemplates"));
        else
            document.insert(QStringLiteral("frameTemplates"), templates);
    }

    QJsonObject logic = document.value(QLatin1String("logic")).toObject();
    const QJsonObject patchLogic = patch.value(QLatin1String("logic")).toObject();
    // Points and alarms may stand at the top of the patch or under "logic". A top-level array wins
    // even when it is empty, and the nested list is then not read.
    const auto listSource = [&](const char *name) {
        const QJsonValue top = patch.value(QLatin1String(name));
        return top.isArray() ? top.toArray() : patchLogic.value(QLatin1String(name)).toArray();
    };

    const QJsonArray pointSource = listSource("points");
    if (!pointSource.isEmpty()) {
        QJsonArray points = logic.value(QLatin1String("points")).toArray();
        for (const QJsonValue &value : pointSource) {
            if (!value.isObject())
                continue;
            const QJsonObject entry = value.toObject();
            const QString name = entry.value(QLatin1String("name")).toString().trimmed();
            if (name.isEmpty())
                continue;
            qsizetype found = -1;
            for (qsizetype i = 0; i < points.size() && found < 0; ++i) {
                if (points.at(i).toObject().value(QLatin1String("name")).toString() == name)
                    found = i;
            }
            if (found >= 0) {
                // Merged into the stored point, so keys the entry leaves out survive the update.
                points.replace(found, mergePointObject(points.at(found).toObject(), entry));
                lines.append(translated("更新数据点：%1").arg(name));
            } else {
                points.append(mergePointObject(QJsonObject(), entry));
                lines.append(translated("新增数据点：%1").arg(name));
            }
        }
        logic.insert(QStringLiteral("points"), points);
    }

    // Must follow the point step: conditions of alarms in the same patch may use points that were
    // only just added.
    QSet<QString> pointNames;
    for (const QJsonValue &point : logic.value(QLatin1String("points")).toArray())
        pointNames.insert(point.toObject().value(QLatin1String("name")).toString().trimmed());

    const QJsonArray alarmSource = listSource("alarms");
    if (!alarmSource.isEmpty()) {
        QJsonArray alarms = logic.value(QLatin1String("alarms")).toArray();
        for (const QJsonValue &value : alarmSource) {
            if (!value.isObject())
                continue;
            // Normalised before the id is read, because an alarm without an id takes it from its
            // "name".
            const QJsonObject alarm = normalizeAlarmObject(value.toObject(), pointNames);
            const QString id = alarm.value(QLatin1String("id")).toString().trimmed();
            if (id.isEmpty())
                continue;
            qsizetype found = -1;
            for (qsizetype i = 0; i < alarms.size() && found < 0; ++i) {
                if (alarms.at(i).toObject().value(QLatin1String("id")).toString() == id)
                    found = i;
            }
            if (found >= 0) {
                alarms.replace(found, mergeJsonObjects(alarms.at(found).toObject(), alarm));
                lines.append(translated("更新报警规则：%1").arg(id));
            } else {
                alarms.append(alarm);
                lines.append(translated("新增报警规则：%1").arg(id));
            }
        }
        logic.insert(QStringLiteral("alarms"), alarms);
    }

    const bool topRules = patch.contains(QLatin1String("rules"));
    if (topRules || patchLogic.contains(QLatin1String("rules"))) {
        // Unlike the lists above, a top-level "rules" member of any type takes precedence, and one
        // that is not a list refuses the patch.
        const QJsonValue source = topRules ? patch.value(QLatin1String("rules")) : patchLogic.value(QLatin1String("rules"));
        if (!source.isArray())
            return fail(error, translated("联动规则必须是列表"));
        QJsonArray rules = logic.value(QLatin1String("rules")).toArray();
        for (const QJsonValue &value : source.toArray()) {
            if (!value.isObject())
                continue;
            QJsonObject entry = value.toObject();
            const QString name = entry.value(QLatin1String("name")).toString().trimmed();
            qsizetype found = -1;
            for (qsizetype i = 0; i < rules.size() && found < 0; ++i) {
                // Rules are matched by name, trimmed on both sides, not by id.
                if (rules.at(i).toObject().value(QLatin1String("name")).toString().trimmed() == name)
                    found = i;
            }
            if (found >= 0) {
                rules.replace(found, mergeJsonObjects(rules.at(found).toObject(), entry));
            } else {
                // A new rule without an id gets a random one, so it does not depend on how many
                // rules exist or were deleted.
                if (entry.value(QLatin1String("id")).toString().trimmed().isEmpty())
                    entry.insert(QStringLiteral("id"), QString(QStringLiteral("rule_") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
                rules.append(entry);
            }
            lines.append(translated("联动规则 %1").arg(name));
        }
        if (!rules.isEmpty())
            logic.insert(QStringLiteral("rules"), rules);
    }
    if (logic.isEmpty())
        document.remove(QStringLiteral("logic"));
    else
        document.insert(QStringLiteral("logic"), logic);

    // Computed from the edited sections, so it has to come after the last step that changes one of
    // them.
    document.insert(QStringLiteral("version"),
                    Project::formatVersion(tree, logic, document.value(QLatin1String("frameTemplates")).toObject(), enumTables));

    Project changed;
    QString validationError;
    // From here on changed is used instead of document: the comparison below sees the project as
    // validation built it.
    if (!Project::validate(document, &changed, &validationError))
        return fail(error, validationError);
    // Without a basis nothing is compared. With one, basis to project shows the user's edits, and
    // changed is what the patch would make of them.
    if (basis && overwritesEdit(comparisonView(*basis), comparisonView(project), comparisonView(changed), QString()))
        return fail(error, translated("此方案与刚才的工程修改冲突，请根据当前工程重新生成。"));
    // Validation builds changed from the document alone, so these three are carried over from the
    // project by hand.
    changed.filePath = project.filePath;
    changed.seenEndpoints = project.seenEndpoints;
    changed.textSamples = project.textSamples;

    if (result)
        *result = changed;
    if (changes)
        *changes = lines;
    if (widgetIds)
        *widgetIds = touched;
    return true;
}

AiPatchProposal AiService::extractPatch(const QString &answer, const Project &project)
{
    // The lazy capture ends at the next fence, and the first tagged block wins. A block whose
    // closing fence is absent does not match and stays in the text.
    static const QRegularExpression patchBlockPattern(QStringLiteral("```(?:tmsl-patch|qdsn-patch)\\s*\\n([\\s\\S]*?)```"),
                                                      QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression jsonBlockPattern(QStringLiteral("```json\\s*\\n([\\s\\S]*?)```"),
                                                     QRegularExpression::CaseInsensitiveOption);
    // A plain json block counts as a patch only with one of these keys or a "logic" object. One
    // with just "widgets" or "canvas" does not qualify, though both are applied from a tagged
    // block.
    static const QStringList changeKeys{QStringLiteral("upsertWidgets"), QStringLiteral("removeWidgetIds"),
                                        QStringLiteral("frameTemplates"), QStringLiteral("points"),
                                        QStringLiteral("alarms"),         QStringLiteral("rules"),
                                        QStringLiteral("enumTables")};
    AiPatchProposal proposal;
    proposal.text = answer.trimmed();

    QRegularExpressionMatch block = patchBlockPattern.match(answer);
    if (!block.hasMatch()) {
        QRegularExpressionMatchIterator blocks = jsonBlockPattern.globalMatch(answer);
        while (blocks.hasNext()) {
            const QRegularExpressionMatch candidate = blocks.next();
            const QJsonDocument parsed = QJsonDocument::fromJson(candidate.captured(1).trimmed().toUtf8());
            if (!parsed.isObject())
                continue;
            const QJsonObject object = parsed.object();
            const bool qualifies = object.value(QLatin1String("logic")).isObject()
                                   || std::any_of(changeKeys.begin(), changeKeys.end(),
                                                  [&object](const QString &key) { return object.contains(key); });
            // No break here: a later qualifying block replaces an earlier one, so the last one in
            // the answer is used.
            if (qualifies)
                block = candidate;
        }
    }
    if (!block.hasMatch())
        return proposal;

    proposal.hasPatch = true;
    // The block is cut out together with its fences before it is parsed, so broken JSON does not
    // appear in the shown text either; the error reports it instead.
    proposal.text = QString(answer.left(block.capturedStart(0)) + answer.mid(block.capturedEnd(0))).trimmed();
    QJsonParseError parseError;
    const QJsonDocument parsed = QJsonDocument::fromJson(block.captured(1).trimmed().toUtf8(), &parseError);
    if (parseError.error != QJsonParseError::NoError || !parsed.isObject()) {
        // A document that parses but is no object carries the parser's text for "no error".
        proposal.error = translated("AI 生成的变更 JSON 格式有误: %1").arg(parseError.errorString());
        return proposal;
    }
    proposal.patch = parsed.object();
    proposal.title = proposal.patch.value(QLatin1String("title")).toString().trimmed();
    if (proposal.title.isEmpty())
        proposal.title = translated("AI 工程变更建议");
    // No basis here, because this run only builds the preview on the project passed in.
    proposal.valid = applyPatchObject(project, proposal.patch, &proposal.project, &proposal.changes,
                                      &proposal.widgetIds, &proposal.error, nullptr);
    // For instance, a patch that only removes an id the project does not have applies without a
    // line. There is nothing to accept, so the answer is shown as plain text.
    if (proposal.valid && proposal.changes.isEmpty())
        proposal.hasPatch = false;
    return proposal;
}

} // namespace tmsl
