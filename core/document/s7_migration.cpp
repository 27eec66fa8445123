/*
 * Drops card ids from bindings, commands and chart curves that are outside S7 mode, unless the id
 * belongs to a known card. migrateS7List walks the tree recursively, edits a copy of each widget
 * and collects the copies in a new array, so the caller's array stays as it was. Each of the three
 * places an id can stand is put to the same test, keepsCardId.
 */
#include "core/document/s7_migration.h"

#include "core/catalog/widget_tree.h"
#include "core/text/vocabulary.h"

#include <QJsonObject>

namespace tmsl {

namespace {

const QString kSourceCardId = QStringLiteral("sourceCardId");
const QString kParseMode = QStringLiteral("parseMode");

// S7 mode alone is enough to keep an id, so an S7 reference to a card that is not in cardIds
// survives the migration.
bool keepsCardId(const QJsonObject &object, const QString &modeKey, const QString &idKey, const QSet<QString> &cardIds)
{
    // An absent key reads as "", which is never a card id; removing it then changes nothing.
    return object.value(modeKey).toString() == u"S7" || cardIds.contains(object.value(idKey).toString());
}

QJsonArray migrateS7List(const QJsonArray &widgets, const QSet<QString> &cardIds, int depth)
{
    QJsonArray result;
    for (const QJsonValue &value : widgets) {
        if (!value.isObject()) {
            result.append(value);
            continue;
        }
        QJsonObject widget = value.toObject();

        const QJsonValue bindingValue = widget.value(QLatin1String("binding"));
        if (bindingValue.isObject()) {
            QJsonObject binding = bindingValue.toObject();
            if (!keepsCardId(binding, kParseMode, kSourceCardId, cardIds) && binding.contains(kSourceCardId)) {
                binding.remove(kSourceCardId);
                widget.insert(QStringLiteral("binding"), binding);
            }
        }

        const QJsonObject stored = widget.value(QLatin1String("properties")).toObject();
        QJsonObject properties = stored;
        if (!keepsCardId(properties, QStringLiteral("commandMode"), QStringLiteral("commandTargetId"), cardIds))
            properties.remove(QStringLiteral("commandTargetId"));
        const QString type = widget.value(QLatin1String("type")).toString();
        // Every curve slot a chart can have, whatever its curve count, so a hidden curve is cleaned too.
        const int curves = type == WidgetType::RealtimeChart ? 8 : (type == WidgetType::DigitalTimingChart ? 32 : 0);
        for (int curve = 0; curve < curves; ++curve) {
            // Curve 3 reads its mode from "_curve_3_parseMode" and its card from
            // "_curve_3_sourceCardId".
            const QString prefix = QStringLiteral("_curve_%1_").arg(curve);
            const QString idKey = prefix + kSourceCardId;
            if (!keepsCardId(properties, prefix + kParseMode, idKey, cardIds))
                properties.remove(idKey);
        }
        // Written back only on a difference, so a widget without "properties" does not gain an
        // empty object.
        if (properties != stored)
            widget.insert(QStringLiteral("properties"), properties);

        const QJsonValue children = widget.value(QLatin1String("children"));
        // The top level has depth 0, so children that would reach depth kMaxWidgetDepth are kept
        // as they are, not cleaned.
        if (children.isArray() && depth + 1 < kMaxWidgetDepth)
            widget.insert(QStringLiteral("children"), migrateS7List(children.toArray(), cardIds, depth + 1));

        result.append(widget);
    }
    return result;
}

} // namespace

QJsonArray migrateOldS7Fields(const QJsonArray &widgets, const QSet<QString> &cardIds)
{
    return migrateS7List(widgets, cardIds, 0);
}

} // namespace tmsl
