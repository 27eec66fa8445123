/*
 * Works out how stored references to received fields follow a change of frame format.
 * publishedFields lists the reference keys a format offers, receiveFieldChanges compares two such
 * lists, and FieldChanges::updateReference applies the result to one JSON member. The link between
 * the lists is the template field key, which stays comparable when a format switches between a
 * single template and a group. Parsers other than hex and hex_group publish nothing.
 */
#include "designer/frames/template_references.h"

#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/protocol/hex_frame_parser.h"
#include "core/text/translation.h"

#include <QJsonValue>

namespace tmsl {

namespace {

QString templateFieldLabel(const QString &templateName, const QString &fieldName)
{
    return QStringLiteral("%1 · %2").arg(templateName, fieldName);
}

} // namespace

// A group refers to fields by template field key, a single template by bare field name with an
// alias from key to name. A config that can't be read gives an empty result, which
// receiveFieldChanges treats as every old field being lost.
PublishedFields publishedFields(const LinkParser::Format &format, const QString &templateId,
                                const QJsonObject &frameTemplates)
{
    PublishedFields published;
    if (format.parser == QLatin1String("hex_group")) {
        const auto variants = hexFrameVariants(format.config);
        if (!variants)
            return published;
        for (const HexFrameVariant &variant : *variants) {
            for (const HexField &field : variant.config.fields) {
                const QString key = hexTemplateFieldKey(variant.id, field.name);
                published.aliases.insert(key, key);
                published.fields.insert(key, {key, templateFieldLabel(variant.name, field.name)});
            }
        }
    } else if (format.parser == QLatin1String("hex")) {
        const auto config = hexFrameConfig(format.config);
        if (!config)
            return published;
        const auto entry = templateId.isEmpty() ? std::nullopt : FrameTemplates::find(frameTemplates, templateId);
        for (const HexField &field : config->fields) {
            if (entry) {
                const QString key = hexTemplateFieldKey(templateId, field.name);
                published.fields.insert(field.name, {key, templateFieldLabel(entry->name, field.name)});
                published.aliases.insert(key, field.name);
            } else {
                // Without a library template there is no template field key, so such a field can
                // later be matched by name alone.
                published.fields.insert(field.name, {QString(), field.name});
            }
        }
    }
    return published;
}

FieldChanges receiveFieldChanges(const PublishedFields &before, const PublishedFields &after,
                                 const QHash<QString, FieldChange> &explicitChanges, bool formatChanged)
{
    FieldChanges result;
    result.formatChanged = formatChanged;
    for (auto it = before.fields.cbegin(); it != before.fields.cend(); ++it) {
        const QString &referenceKey = it.key();
        const PublishedFields::Field &field = it.value();
        const auto explicitIt = explicitChanges.constFind(field.key);
        const FieldChange *given = explicitIt != explicitChanges.cend() ? &*explicitIt : nullptr;
        const QString newKey = given && !given->key.isEmpty() ? given->key : field.key;
        QString target;
        if (!given || !given->unavailable) {
            const auto afterIt = after.fields.constFind(referenceKey);
            if (afterIt != after.fields.cend()) {
                // An equal name is not enough. When a format moves from template A to B and both
                // have a field temp, the keys differ and B has no alias for A's key, so the
                // reference becomes unavailable instead of silently reading B's field.
                if (field.key.isEmpty() || afterIt->key == newKey)
                    target = referenceKey;
                else if (!newKey.isEmpty())
                    target = after.aliases.value(newKey);
            } else if (!newKey.isEmpty()) {
                // From single template A to a group holding A, the plain name temp is gone, but
                // the alias lookup finds A's key and the reference moves there.
                target = after.aliases.value(newKey);
            }
            if (!given && target == referenceKey)
                continue;
        }
        // A lost field with a template field key is rewritten to that key, so the loop below can
        // restore it once its template is back.
        const QString candidate = target.isEmpty() ? newKey : target;
        result.changes.insert(referenceKey, {candidate == referenceKey ? QString() : candidate,
                                             given ? given->label : field.label, target.isEmpty()});
    }
    // A reference still holding a template field key returns to the plain name of a single template.
    for (auto it = after.aliases.cbegin(); it != after.aliases.cend(); ++it) {
        if (it.key() == it.value() || before.fields.contains(it.key()))
            continue;
        result.changes.insert(it.key(), {it.value(), after.fields.value(it.value()).label, false});
    }
    return result;
}

QString FieldChanges::updateReference(QJsonObject &object, const QString &key) const
{
    const QString old = object.value(key).toString();
    const auto it = changes.constFind(old);
    if (it == changes.cend())
        return QString();
    const FieldChange &change = *it;
    // Written for unavailable fields too; an empty key leaves the stored text alone.
    if (!change.key.isEmpty())
        object.insert(key, change.key);
    if (change.unavailable)
        return translated("%1 · 切换后不可用").arg(change.label);
    if (!change.key.isEmpty()) {
        if (!change.label.isEmpty())
            return translated("%1 · 自动迁移").arg(change.label);
        return QStringLiteral("%1 → %2").arg(old, change.key);
    }
    return change.label.isEmpty() ? old : change.label;
}

} // namespace tmsl
