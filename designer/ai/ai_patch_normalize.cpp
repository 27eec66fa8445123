/*
 * Brings loosely written widgets, bindings, data points and alarms into the form the project
 * stores, and edits the widget tree by id. The functions take JSON by value, resolve aliases
 * first, then merge over the stored object, where null deletes a key and an absent key keeps its
 * stored value. Widgets and points share mergeBindingObject, and updates, additions and removals
 * in the tree share editFirstNode. No state is kept between calls apart from constant expressions;
 * the caller owns the tree and the set of ids in use, and both are changed in place.
 */
#include "designer/ai/ai_patch_normalize.h"

#include "core/catalog/widget_meta.h"
#include "core/catalog/widget_properties.h"
#include "core/text/translation.h"
#include "core/text/value_text.h"
#include "core/text/vocabulary.h"

#include <QJsonValue>
#include <QRegularExpression>
#include <QVariant>

#include <algorithm>
#include <array>
#include <climits>
#include <functional>

namespace tmsl::aipatch {

namespace {

// ASCII only on purpose of use: a Chinese character next to a name does not count as a word
// character, so it does not stop bordersName from accepting the place as a boundary.
bool isAsciiWordChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// Letter case is folded for ASCII only: the words compared are ASCII, and Unicode folding would
// let look-alikes such as "ſ" (long s) pass for them. lowerWord is written in lower case.
bool equalsAsciiIgnoringCase(QStringView text, QLatin1StringView lowerWord)
{
    // Equal sizes let one index serve both texts in the loop below.
    if (text.size() != lowerWord.size())
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char16_t c = text.at(i).unicode();
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + (u'a' - u'A'));
        // The detour over uchar keeps a Latin-1 character above 0x7F from being sign-extended
        // where char is signed.
        if (c != char16_t(uchar(lowerWord.at(i).toLatin1())))
            return false;
    }
    return true;
}

// Exact comparison, letter case included.
bool equalsAnyOf(const QString &text, std::initializer_list<QStringView> words)
{
    return std::any_of(words.begin(), words.end(), [&](QStringView word) { return text == word; });
}

// A free-standing x, or a quoted text that is copied unchanged because it names a data point.
const QRegularExpression &rawValueOrQuoted()
{
    // The quoted alternatives come first, so a string is consumed whole and an x inside it is not
    // found. The word boundaries keep the x in "max" or "x1" from matching.
    static const QRegularExpression expression(
        QStringLiteral(R"re((?s)"(?:[^"\\]|\\.)*"|'(?:[^'\\]|\\.)*'|\bx\b)re"));
    return expression;
}

const QRegularExpression &singleQuotedReference()
{
    static const QRegularExpression expression(QStringLiteral(R"re(T\['([^']+)'\])re"));
    return expression;
}

// Curve 3 with "parseMode" gives "_curve_3_parseMode".
QString curveKey(int curve, QLatin1StringView field)
{
    return QStringLiteral("_curve_%1_").arg(curve) + field;
}

// Calls edit with the array that holds the first node with exactly this id (depth first, each node
// before its children) and the node's index there, then writes the changed arrays back up the path.
bool editFirstNode(QJsonArray &array, const QString &id, const std::function<void(QJsonArray &, qsizetype)> &edit)
{
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue value = array.at(index);
        if (!value.isObject())
            continue;
        QJsonObject node = value.toObject();
        const QJsonValue nodeId = node.value(QLatin1String("id"));
        // The id must be a string: a node without one would otherwise convert to an empty text and
        // match an empty id.
        if (nodeId.isString() && nodeId.toString() == id) {
            // The search ends right after the edit, so the callback may remove the node or change
            // the array size without upsetting the loop.
            edit(array, index);
            return true;
        }
        const QJsonValue children = node.value(QLatin1String("children"));
        if (!children.isArray())
            continue;
        // Qt's JSON containers are values, so childArray and node are copies. Without the insert
        // and replace below, a change deeper down would be lost.
        QJsonArray childArray = children.toArray();
        if (editFirstNode(childArray, id, edit)) {
            node.insert(QLatin1String("children"), childArray);
            array.replace(index, node);
            return true;
        }
    }
    return false;
}

// Whether two LED effect keys name the same state: by their value key when the proposed key reads
// as a number, else by the exact text, so distinct named states never replace each other.
bool sameLedState(const QString &storedKey, const QString &storedValueKey, const QString &proposedKey,
                  const QString &proposedValueKey)
{
    // As soon as one key reads as a number the value keys decide: "1.0" and "1" are the same
    // state, while "on" and "1" differ because one value key is empty.
    if (!storedValueKey.isEmpty() || !proposedValueKey.isEmpty())
        return storedValueKey == proposedValueKey;
    return storedKey == proposedKey;
}

QJsonObject mergedLedEffects(const QJsonObject &stored, const QJsonObject &proposed)
{
    // The value keys of the proposal are worked out once, since each stored state is compared with
    // them.
    QList<QPair<QString, QString>> proposedKeys;
    proposedKeys.reserve(proposed.size());
    for (auto it = proposed.begin(); it != proposed.end(); ++it)
        proposedKeys.append({it.key(), valueTextKey(QVariant(it.key()))});
    // Stored states that the proposal names in any spelling are dropped first. With "1.0" stored
    // and "1" proposed as null, the old state goes here and the merge adds nothing, so the state
    // is deleted.
    QJsonObject kept;
    for (auto it = stored.begin(); it != stored.end(); ++it) {
        const QString valueKey = valueTextKey(QVariant(it.key()));
        const bool replaced = std::any_of(proposedKeys.cbegin(), proposedKeys.cend(), [&](const auto &key) {
            return sameLedState(it.key(), valueKey, key.first, key.second);
        });
        if (!replaced)
            kept.insert(it.key(), it.value());
    }
    return mergeJsonObjects(kept, proposed);
}

} // namespace

// Merges one level deep: {"a":1,"b":2} with {"b":null,"c":3} gives {"a":1,"c":3}. A nested object
// replaces the stored one whole, so callers that must keep its inner keys merge that level
// themselves first.
QJsonObject mergeJsonObjects(QJsonObject base, const QJsonObject &patch)
{
    for (auto it = patch.begin(); it != patch.end(); ++it) {
        if (it.value().isNull())
            base.remove(it.key());
        else
            base.insert(it.key(), it.value());
    }
    return base;
}

// Maps the accepted spellings of a mode to the stored constant. Blank means key-value, and an
// unknown text comes back trimmed rather than refused. Letter case matters except for "modbus" and
// "s7".
QString normalizeParseMode(const QString &mode)
{
    const QString text = mode.trimmed();
    if (text.isEmpty() || equalsAnyOf(text, {u"键值", u"keyValue", u"key_value", u"kv"}))
        return ParseMode::KeyValue;
    if (equalsAnyOf(text, {u"HEX字节", u"HEX", u"hex", u"hexBytes"}))
        return ParseMode::HexBytes;
    if (equalsAnyOf(text, {u"数据点", u"dataPoint", u"point"}))
        return ParseMode::DataPoint;
    if (equalsAnyOf(text, {u"json", u"jsonPath"}))
        return ParseMode::JsonPath;
    if (equalsAsciiIgnoringCase(text, QLatin1StringView("modbus")))
        return ParseMode::Modbus;
    if (equalsAsciiIgnoringCase(text, QLatin1StringView("s7")))
        return ParseMode::S7;
    if (equalsAnyOf(text, {u"can", u"canSignal"}))
        return ParseMode::CanSignal;
    if (equalsAnyOf(text, {u"CAN信号名称", u"canField"}))
        return ParseMode::CanField;
    return text;
}

// Renames the free-standing x to value: x * 0.1 + T["x"] becomes value * 0.1 + T["x"]. An empty
// result means the raw value is used unchanged, and callers then drop the key instead of storing
// it.
QString normalizeSingleBindingExpression(const QString &expression)
{
    const QString text = expression.trimmed();
    if (text == u"x" || text == u"value")
        return {};
    QString result;
    result.reserve(text.size() + 8);
    qsizetype copied = 0;
    QRegularExpressionMatchIterator matches = rawValueOrQuoted().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // Quoted matches are at least two characters long and are skipped; they are copied later
        // with the text around them, because copied does not move.
        if (match.capturedLength() != 1 || text.at(match.capturedStart()) != u'x')
            continue;
        result.append(QStringView(text).sliced(copied, match.capturedStart() - copied));
        result.append(QLatin1StringView("value"));
        copied = match.capturedEnd();
    }
    // Takes the rest after the last replacement, or the whole text if there was none.
    result.append(QStringView(text).sliced(copied));
    return result;
}

// Aliases are resolved in proposed before the merge, so that they replace the stored value under
// its real name. The mode, expression and byte order are normalised after it, which also brings
// stored spellings into line.
QJsonObject mergeBindingObject(const QJsonObject &stored, QJsonObject proposed)
{
    const QLatin1String regIndexKey("regIndex"), mbRegIndexKey("mbRegIndex"), s7Key("s7"),
        s7DataTypeKey("s7DataType"), dataTypeKey("dataType"), parseModeKey("parseMode"),
        expressionKey("expression"), canByteOrderKey("canByteOrder");

    // The alias is taken out in either case; an explicit mbRegIndex wins over it.
    if (proposed.contains(regIndexKey)) {
        const QJsonValue regIndex = proposed.take(regIndexKey);
        if (!proposed.contains(mbRegIndexKey))
            proposed.insert(mbRegIndexKey, regIndex);
    }

    // The address may come as bare text or as an object, and the data type beside it.
    // "s7":"DB1.DBD4" with "s7DataType":"REAL" becomes {"address":"DB1.DBD4","dataType":"REAL"}. A
    // dataType inside the object wins.
    const QJsonValue s7 = proposed.value(s7Key);
    if (s7.isString() || s7.isObject() || proposed.contains(s7DataTypeKey)) {
        QJsonObject settings;
        if (s7.isObject())
            settings = s7.toObject();
        else if (s7.isString())
            settings.insert(QLatin1String("address"), s7);
        if (proposed.contains(s7DataTypeKey)) {
            const QJsonValue dataType = proposed.take(s7DataTypeKey);
            if (!settings.contains(dataTypeKey))
                settings.insert(dataTypeKey, dataType);
        }
        // Keys of the stored S7 settings that the proposal does not mention survive.
        proposed.insert(s7Key, mergeJsonObjects(stored.value(s7Key).toObject(), settings));
    }

    QJsonObject result = mergeJsonObjects(stored, proposed);
    // An empty binding stays empty; going on would turn it into a key-value binding.
    if (result.isEmpty())
        return result;

    QString mode;
    // The mode is guessed from the addressing keys only if neither side names one, and the first
    // hit wins: jsonPath together with mbRegIndex gives the JSON path mode. A stored mode
    // therefore stays until the proposal changes it.
    if (!result.contains(parseModeKey)) {
        if (result.contains(QLatin1String("jsonPath")))
            mode = ParseMode::JsonPath;
        else if (result.contains(QLatin1String("byteOffset")))
            mode = ParseMode::HexBytes;
        else if (result.contains(mbRegIndexKey))
            mode = ParseMode::Modbus;
        else if (result.contains(s7Key))
            mode = ParseMode::S7;
    }
    // Reached with a mode that was given, or with nothing to guess from; the latter yields
    // key-value.
    if (mode.isEmpty())
        mode = normalizeParseMode(result.value(parseModeKey).toString());
    result.insert(parseModeKey, mode);

    // Proposing "x" or "value" is thus the way to clear a stored expression.
    if (result.contains(expressionKey)) {
        const QString expression = normalizeSingleBindingExpression(result.value(expressionKey).toString());
        if (expression.isEmpty())
            result.remove(expressionKey);
        else
            result.insert(expressionKey, expression);
    }

    // Translates two spellings for each byte order; other texts stay as they are.
    const QJsonValue byteOrder = result.value(canByteOrderKey);
    if (byteOrder.isString()) {
        const QString order = byteOrder.toString();
        if (order == u"little_endian" || order == u"小端(LE)")
            result.insert(canByteOrderKey, QString(CanByteOrder::Intel));
        else if (order == u"big_endian" || order == u"大端(BE)")
            result.insert(canByteOrderKey, QString(CanByteOrder::MotorolaMsb));
    }
    return result;
}

QJsonObject normalizeCurveProperties(const QString &type, QJsonObject properties)
{
    // Other widget types pass through unchanged, even if they carry keys of the same form.
    if (type != WidgetType::RealtimeChart && type != WidgetType::DigitalTimingChart)
        return properties;
    constexpr int kCurves = 32;
    // Curves are numbered 0 to 31; keys with a higher number are left untouched.
    for (int curve = 0; curve < kCurves; ++curve) {
        const QString modeKey = curveKey(curve, QLatin1StringView("parseMode"));
        // Only a mode that is present is normalised. Calling this for an absent one would write
        // the key-value default into each of the 32 curves.
        if (properties.contains(modeKey))
            properties.insert(modeKey, normalizeParseMode(properties.value(modeKey).toString()));
        const QString expressionKey = curveKey(curve, QLatin1StringView("expression"));
        if (properties.contains(expressionKey)) {
            const QString expression = normalizeSingleBindingExpression(properties.value(expressionKey).toString());
            if (expression.isEmpty())
                properties.remove(expressionKey);
            else
                properties.insert(expressionKey, expression);
        }
    }
    return properties;
}

// Builds a complete node from a proposed one, children included. An empty object means failure
// with error set; a built node has at least an id, so the two cannot be confused. ids must hold
// the ids in use and grows with each node.
QJsonObject normalizeNewWidgetTree(const QJsonObject &entry, QSet<QString> &ids, int slot, QString &error)
{
    const QString type = entry.value(QLatin1String("type")).toString();
    const WidgetMeta *meta = WidgetRegistry::instance().find(type);
    if (!meta) {
        // "Unknown type" with nothing after it would name no type at all.
        error = type.isEmpty() ? translated("控件缺少有效类型") : translated("未知控件类型: %1").arg(type);
        return {};
    }

    QString id = entry.value(QLatin1String("id")).toString().trimmed();
    // A taken id is replaced, not refused: a second widget of type LEDIndicator with a used id
    // becomes "lEDIndicator1", or "lEDIndicator2" if that is taken too.
    if (id.isEmpty() || ids.contains(id)) {
        QString stem = type;
        stem[0] = stem.at(0).toLower();
        // The loop ends: each try either finds a free name or passes one of the finitely many ids.
        for (qint64 number = 1;; ++number) {
            id = stem + QString::number(number);
            if (!ids.contains(id))
                break;
        }
    }
    // Reserved before the children are built, so that no descendant can be given the same id.
    ids.insert(id);

    // Slots come from counts of widgets, never negative; 64-bit arithmetic keeps a huge one finite.
    const qint64 place = std::max(slot, 0);
    const QJsonObject given = entry.value(QLatin1String("geometry")).toObject();
    // A number is kept as given, also a negative one; only a missing or non-numeric value falls
    // back to the grid place.
    const auto coordinate = [&](QLatin1String key, qint64 fallback) {
        const QJsonValue value = given.value(key);
        return value.isDouble() ? value : QJsonValue(fallback);
    };
    // The size is held at the type's minimum. With a default of 120 and a minimum of 40, a given
    // 10 becomes 40, a given 300 stays, and a missing value gives 120.
    const auto extent = [&](QLatin1String key, qint32 fallback, qint32 minimum) {
        const QJsonValue value = given.value(key);
        if (!value.isDouble())
            return QJsonValue(std::max(fallback, minimum));
        return value.toDouble() >= minimum ? value : QJsonValue(minimum);
    };
    QJsonObject geometry;
    // The fallback grid has four columns, 220 apart, with rows 160 apart: slot 6 is column 2 of
    // row 1, so x = 30 + 440 = 470 and y = 30 + 160 = 190.
    geometry.insert(QLatin1String("x"), coordinate(QLatin1String("x"), 30 + 220 * (place % 4)));
    geometry.insert(QLatin1String("y"), coordinate(QLatin1String("y"), 30 + 160 * (place / 4)));
    geometry.insert(QLatin1String("w"), extent(QLatin1String("w"), meta->width, meta->minWidth));
    geometry.insert(QLatin1String("h"), extent(QLatin1String("h"), meta->height, meta->minHeight));

    // The type's defaults come first and the proposed values go over them, so a null in the entry
    // drops a default.
    QJsonObject properties =
        mergeJsonObjects(meta->newWidgetProperties(), entry.value(QLatin1String("properties")).toObject());
    properties = normalizedWidgetProperties(type, normalizeCurveProperties(type, properties), QString());

    QJsonObject node;
    node.insert(QLatin1String("id"), id);
    node.insert(QLatin1String("type"), type);
    node.insert(QLatin1String("geometry"), geometry);
    node.insert(QLatin1String("properties"), properties);

    const QJsonValue binding = entry.value(QLatin1String("binding"));
    // Merging into an empty object applies the same alias and mode handling that an update gets.
    if (binding.isObject())
        node.insert(QLatin1String("binding"), mergeBindingObject(QJsonObject(), binding.toObject()));
    if (entry.contains(QLatin1String("tabIndex")))
        node.insert(QLatin1String("tabIndex"), entry.value(QLatin1String("tabIndex")).toInt(0));

    const QJsonValue children = entry.value(QLatin1String("children"));
    if (children.isArray()) {
        const QJsonArray proposedChildren = children.toArray();
        QJsonArray built;
        // Children are placed by their index within the parent, so each container starts again at
        // the first grid place.
        for (qsizetype index = 0; index < proposedChildren.size(); ++index) {
            const QJsonObject child = normalizeNewWidgetTree(proposedChildren.at(index).toObject(), ids,
                                                             int(std::min<qsizetype>(index, INT_MAX)), error);
            // A failed child fails the parent, up to the root. A child that is no object converts
            // to an empty one and ends here for want of a type.
            if (child.isEmpty())
                return {};
            built.append(child);
        }
        node.insert(QLatin1String("children"), built);
    }
    return node;
}

// Returns false, with type untouched, when no node has the id; the caller then treats the entry as
// a new widget. Sections the entry does not mention stay as stored.
bool updateExistingWidgetInTree(QJsonArray &tree, const QString &id, const QJsonObject &entry, QString &type)
{
    return editFirstNode(tree, id, [&](QJsonArray &siblings, qsizetype index) {
        QJsonObject node = siblings.at(index).toObject();

        const QJsonValue proposedType = entry.value(QLatin1String("type"));
        // The type decides how the properties below are normalised, so a changed type must be
        // settled first.
        type = proposedType.isString() ? proposedType.toString() : node.value(QLatin1String("type")).toString();
        node.insert(QLatin1String("type"), type);

        const QJsonValue geometry = entry.value(QLatin1String("geometry"));
        if (geometry.isObject()) {
            // Merged by member, so {"x":10} moves the widget and keeps its y and size.
            node.insert(QLatin1String("geometry"),
                        mergeJsonObjects(node.value(QLatin1String("geometry")).toObject(), geometry.toObject()));
        }

        const QJsonValue proposedProperties = entry.value(QLatin1String("properties"));
        if (proposedProperties.isObject()) {
            const QJsonObject current = node.value(QLatin1String("properties")).toObject();
            const QJsonObject proposed = proposedProperties.toObject();
            QJsonObject merged = mergeJsonObjects(current, proposed);
            const QLatin1String effectsKey("ledEffects");
            const QJsonValue proposedEffects = proposed.value(effectsKey);
            // A state written as 1.0 before and as 1 now must not be kept twice.
            if (type == WidgetType::LEDIndicator && proposedEffects.isObject()) {
                // The general merge above works one level deep and has replaced the whole effect
                // map; this puts back the stored states that the proposal does not name.
                merged.insert(effectsKey,
                              mergedLedEffects(current.value(effectsKey).toObject(), proposedEffects.toObject()));
            }
            node.insert(QLatin1String("properties"),
                        normalizedWidgetProperties(type, normalizeCurveProperties(type, merged), QString()));
        }

        if (entry.contains(QLatin1String("binding"))) {
            const QJsonValue binding = entry.value(QLatin1String("binding"));
            // Null unbinds the widget, an object is merged into the stored binding, and another
            // type is ignored.
            if (binding.isNull())
                node.remove(QLatin1String("binding"));
            else if (binding.isObject())
                node.insert(QLatin1String("binding"),
                            mergeBindingObject(node.value(QLatin1String("binding")).toObject(), binding.toObject()));
        }
        if (entry.contains(QLatin1String("tabIndex")))
            node.insert(QLatin1String("tabIndex"), entry.value(QLatin1String("tabIndex")));
        // "children" of an update is ignored: replacing the subtree would drop widgets that no change
        // line names. New children come as entries of their own with "parentId".

        siblings.replace(index, node);
    });
}

// Adds to the set without clearing it and descends to every level, since an id must be unique
// across the whole tree and not just among siblings.
void collectWidgetIds(const QJsonArray &tree, QSet<QString> &ids)
{
    for (const QJsonValue &value : tree) {
        const QJsonObject node = value.toObject();
        const QString id = node.value(QLatin1String("id")).toString();
        if (!id.isEmpty())
            ids.insert(id);
        const QJsonValue children = node.value(QLatin1String("children"));
        if (children.isArray())
            collectWidgetIds(children.toArray(), ids);
    }
}

bool appendChildToContainer(QJsonArray &tree, const QString &parentId, const QJsonObject &node)
{
    return editFirstNode(tree, parentId, [&](QJsonArray &siblings, qsizetype index) {
        QJsonObject parent = siblings.at(index).toObject();
        // A parent without "children" gives an empty array here, so its first child creates the
        // list.
        QJsonArray children = parent.value(QLatin1String("children")).toArray();
        children.append(node);
        parent.insert(QLatin1String("children"), children);
        siblings.replace(index, parent);
    });
}

bool removeWidgetFromTree(QJsonArray &tree, const QString &id)
{
    // The node's children go with it, as they are stored inside it.
    return editFirstNode(tree, id, [](QJsonArray &siblings, qsizetype index) { siblings.removeAt(index); });
}

namespace {

// Binding keys a proposed point may carry at its top level instead of inside "binding".
constexpr std::array<QLatin1StringView, 19> kTopLevelBindingKeys{
    QLatin1StringView("parseMode"),    QLatin1StringView("sourceCardId"),  QLatin1StringView("sourceEndpoint"),
    QLatin1StringView("key"),          QLatin1StringView("jsonPath"),      QLatin1StringView("byteOffset"),
    QLatin1StringView("dataType"),     QLatin1StringView("byteOrder"),     QLatin1StringView("regIndex"),
    QLatin1StringView("mbRegIndex"),   QLatin1StringView("mbDataType"),    QLatin1StringView("mbRegOrder"),
    QLatin1StringView("mbArea"),       QLatin1StringView("mbBit"),         QLatin1StringView("mbPeriod"),
    QLatin1StringView("mbSlaveFilter"), QLatin1StringView("mbFcFilter"),   QLatin1StringView("s7"),
    QLatin1StringView("s7DataType"),
};

// Grades a level text from 1 to 3, with 2 for anything unrecognised. Chinese words count anywhere
// in the text, English ones only as the whole text, so "High" gives 3 but "very high" gives 2. The
// highest level is tested first and wins when words for both appear.
int alarmLevelFromText(const QString &text)
{
    if (text.contains(u"紧急") || text.contains(u"高") || equalsAsciiIgnoringCase(text, QLatin1StringView("critical"))
        || equalsAsciiIgnoringCase(text, QLatin1StringView("high")))
        return 3;
    if (text.contains(u"一般") || text.contains(u"低") || equalsAsciiIgnoringCase(text, QLatin1StringView("low"))
        || equalsAsciiIgnoringCase(text, QLatin1StringView("info")))
        return 1;
    return 2;
}

bool bordersName(const QString &text, qsizetype position)
{
    // Places before the start and past the end are valid questions and count as free, so callers
    // need no range check.
    if (position < 0 || position >= text.size())
        return false;
    const QChar c = text.at(position);
    // The quote counts as well, so a name already standing in double quotes is not wrapped.
    return c == u'"' || isAsciiWordChar(c);
}

// Wraps every free-standing occurrence of a known name as T["name"] in one pass over the text, the
// longest name first at each place. Inserted references are never scanned again, so a name inside
// another name (电流 in 总电流值) or the name "T" cannot break a reference already written.
QString wrapKnownNames(const QString &condition, const QSet<QString> &knownNames)
{
    QStringList names;
    // An empty name would match at each place without advancing position, and the loop below would
    // not end.
    for (const QString &name : knownNames) {
        if (!name.isEmpty())
            names.append(name);
    }
    if (names.isEmpty())
        return condition;
    // The tie-break by text makes the order independent of the set's hash order.
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return a.size() != b.size() ? a.size() > b.size() : a < b;
    });
    QString result;
    result.reserve(condition.size() + 16);
    qsizetype position = 0;
    while (position < condition.size()) {
        const QString *found = nullptr;
        // With 电流 and 总电流 known, "总电流 > 5" becomes T["总电流"] > 5, as the longer name is tried first
        // and position then moves past it. A known "temp" is not found in "temp2", because the 2
        // borders it.
        if (!bordersName(condition, position - 1)) {
            for (const QString &name : std::as_const(names)) {
                if (QStringView(condition).sliced(position).startsWith(name)
                    && !bordersName(condition, position + name.size())) {
                    found = &name;
                    break;
                }
            }
        }
        if (found) {
            result.append(QLatin1StringView("T[\"")).append(*found).append(QLatin1StringView("\"]"));
            position += found->size();
        } else {
            result.append(condition.at(position));
            ++position;
        }
    }
    return result;
}

// Twelve significant digits keep 80.5 as "80.5" and hide the rounding noise of binary fractions.
// Text is used as given, and a missing threshold counts as 0.
QString thresholdText(const QJsonValue &threshold)
{
    if (threshold.isDouble())
        return QString::number(threshold.toDouble(), 'g', 12);
    if (threshold.isString())
        return threshold.toString();
    return QStringLiteral("0");
}

} // namespace

QJsonObject mergePointObject(const QJsonObject &stored, QJsonObject proposed)
{
    const QLatin1String bindingKey("binding");
    const QString name = proposed.value(QLatin1String("name")).toString().trimmed();

    // Remembered so that an empty "binding" object still runs through the merge, while a point
    // that mentions no binding at all leaves the stored one alone.
    const bool bindingGiven = proposed.value(bindingKey).isObject();
    QJsonObject binding = proposed.value(bindingKey).toObject();
    for (const QLatin1StringView key : kTopLevelBindingKeys) {
        if (!proposed.contains(key))
            continue;
        // Taken out of the point even when the binding already has the key, so that no copy is
        // stored at the top level; the value inside the binding wins.
        const QJsonValue value = proposed.take(key);
        if (!binding.contains(key))
            binding.insert(key, value);
    }
    if (!binding.isEmpty() || bindingGiven) {
        // The final merge replaces "binding" as a whole, so the stored keys have to be merged in
        // here.
        binding = mergeBindingObject(stored.value(bindingKey).toObject(), binding);
        const QLatin1String keyKey("key");
        // Checked after mergeBindingObject, which fills in the mode.
        // {"name":"温度","parseMode":"kv"} thus ends with the key 温度.
        if (binding.value(QLatin1String("parseMode")).toString() == ParseMode::KeyValue
            && binding.value(keyKey).toString().trimmed().isEmpty() && !name.isEmpty())
            binding.insert(keyKey, name);
        proposed.insert(bindingKey, binding);
    }

    const QLatin1String groupKey("group");
    const QJsonValue group = proposed.value(groupKey);
    if (group.isString()) {
        const QString trimmed = group.toString().trimmed();
        // A blank group is no group: null makes the merge remove the stored one.
        proposed.insert(groupKey, trimmed.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(trimmed));
    }
    return mergeJsonObjects(stored, proposed);
}

// Resolves the shorthand forms and leaves absent fields absent, since the caller may merge the
// result into a stored alarm and a filled-in default would overwrite it there.
QJsonObject normalizeAlarmObject(QJsonObject alarm, const QSet<QString> &knownNames)
{
    const QLatin1String idKey("id"), nameKey("name"), textKey("text"), messageKey("message"), levelKey("level"),
        conditionKey("condition"), pointKey("point"), operatorKey("operator"), thresholdKey("threshold");

    // "name" serves only as a substitute for a blank id and is dropped in either case.
    if (alarm.value(idKey).toString().trimmed().isEmpty() && alarm.contains(nameKey))
        alarm.insert(idKey, alarm.value(nameKey).toString().trimmed());
    alarm.remove(nameKey);

    if (!alarm.contains(textKey) && alarm.contains(messageKey))
        alarm.insert(textKey, alarm.value(messageKey).toString());
    alarm.remove(messageKey);

    if (alarm.contains(levelKey)) {
        const QJsonValue level = alarm.value(levelKey);
        // Numbers are limited to 1 to 3, so 0 becomes 1 and 7 becomes 3; a fraction or another
        // type gives 2.
        const int stored = level.isString() ? alarmLevelFromText(level.toString()) : std::clamp(level.toInt(2), 1, 3);
        alarm.insert(levelKey, stored);
    }

    QString condition = alarm.value(conditionKey).toString().trimmed();
    // A written condition wins over the three-part form. Point 温度, operator >= and threshold 80.5
    // give T["温度"] >= 80.5; without operator and threshold it would be > 0.
    if (condition.isEmpty() && alarm.contains(pointKey)) {
        const QJsonValue op = alarm.value(operatorKey);
        // One arg call with three texts substitutes in a single pass, so a "%2" within a point
        // name is not taken for a placeholder.
        condition = QStringLiteral("T[\"%1\"] %2 %3")
                        .arg(alarm.value(pointKey).toString().trimmed(),
                             (op.isString() ? op.toString() : QStringLiteral(">")).trimmed(),
                             thresholdText(alarm.value(thresholdKey)));
    }
    alarm.remove(pointKey);
    alarm.remove(operatorKey);
    alarm.remove(thresholdKey);

    // A condition with a reference in it is taken as already written in that form, and bare names
    // in it are left alone.
    if (!condition.isEmpty() && !condition.contains(QLatin1StringView("T[")))
        condition = wrapKnownNames(condition, knownNames);
    // Runs after the test above, which accepts both quote styles: T['温度'] is not wrapped there and
    // becomes T["温度"] here.
    condition.replace(singleQuotedReference(), QStringLiteral("T[\"\\1\"]"));

    // Without a condition, given or built, the key stays absent and an update keeps the stored
    // one; a condition given as blank is written as an empty text.
    if (!condition.isEmpty() || alarm.contains(conditionKey))
        alarm.insert(conditionKey, condition);
    return alarm;
}

} // namespace tmsl::aipatch
