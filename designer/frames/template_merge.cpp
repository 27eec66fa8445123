#include "designer/frames/template_merge.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/encoder/frame_template_rules.h"
#include "core/protocol/data_route.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/text/translation.h"
#include "designer/frames/template_references.h"

#include <QSet>
#include <QUuid>

#include <utility>

namespace tmsl {

namespace {

const QLatin1String kMergeName("name");

QString newMergedTemplateId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// Whether the two are equal but for their names, compared in place: a copy without the name would
// detach both.
bool sameWithoutMergeName(const QJsonObject &a, const QJsonObject &b)
{
    const qsizetype aSize = a.size() - (a.contains(kMergeName) ? 1 : 0);
    const qsizetype bSize = b.size() - (b.contains(kMergeName) ? 1 : 0);
    if (aSize != bSize)
        return false;
    for (auto it = a.constBegin(); it != a.constEnd(); ++it) {
        if (it.key() == kMergeName)
            continue;
        const auto found = b.constFind(it.key());
        if (found == b.constEnd() || QJsonValue(found.value()) != QJsonValue(it.value()))
            return false;
    }
    return true;
}

// "帧模板 %1" with the lowest number not taken, as a new template in the editor is named.
QString freeMergedTemplateName(const QSet<QString> &names)
{
    for (qint64 number = 1;; ++number) {
        const QString name = translated("帧模板 %1").arg(number);
        if (!names.contains(name))
            return name;
    }
}

// A pasted template could come from any program; one that fails the template check on its own
// would make the project fail it on save.
bool pastedTemplateUsable(const QJsonObject &object)
{
    QJsonObject single;
    single.insert(QStringLiteral("t"), object);
    return FrameTemplates::problem(single).isEmpty();
}

void addMergedTemplate(QJsonObject &library, QSet<QString> &names, const QString &id, QJsonObject object)
{
    const QString name = object.value(kMergeName).toString();
    QString candidate = name;
    for (qint64 counter = 2; names.contains(candidate); ++counter)
        candidate = QStringLiteral("%1 (%2)").arg(name).arg(counter);
    names.insert(candidate);
    object.insert(kMergeName, candidate);
    library.insert(id, object);
}

// The library id whose template has the same content, when it is the pasted one: the same id, the
// same name, or a copy named "name (n)" by an earlier paste.
QString sameContentTemplate(const QJsonObject &library, const QString &id, const QJsonObject &object)
{
    const QString name = object.value(kMergeName).toString();
    const QString copyPrefix = name + QStringLiteral(" (");
    for (auto it = library.constBegin(); it != library.constEnd(); ++it) {
        if (!it->isObject())
            continue;
        const QJsonObject held = it->toObject();
        // The names first: they rule out nearly every template without comparing its content.
        const QString heldName = held.value(kMergeName).toString();
        if (it.key() != id && heldName != name && !heldName.startsWith(copyPrefix))
            continue;
        if (sameWithoutMergeName(held, object))
            return it.key();
    }
    return {};
}

QString mappedTemplateId(const QHash<QString, QString> &idMap, const QString &id)
{
    return idMap.value(id, id);
}

} // namespace

QHash<QString, QString> mergeFrameTemplateLibrary(QJsonObject &library, const QJsonObject &incoming)
{
    QSet<QString> names;
    for (auto it = library.constBegin(); it != library.constEnd(); ++it)
        names.insert(it->toObject().value(kMergeName).toString());

    QHash<QString, QString> idMap;
    for (auto it = incoming.constBegin(); it != incoming.constEnd(); ++it) {
        if (!it->isObject())
            continue;
        const QString id = it.key();
        QJsonObject object = it->toObject();
        if (object.value(kMergeName).toString().trimmed().isEmpty())
            object.insert(kMergeName, freeMergedTemplateName(names));
        if (!pastedTemplateUsable(object))
            continue;
        if (id.isEmpty()) {
            // No reference can name an empty id, so nothing is mapped.
            if (sameContentTemplate(library, id, object).isEmpty())
                addMergedTemplate(library, names, newMergedTemplateId(), object);
            continue;
        }
        if (!library.contains(id)) {
            addMergedTemplate(library, names, id, object);
            continue;
        }
        if (library.value(id) == QJsonValue(object))
            continue;
        const QString match = sameContentTemplate(library, id, object);
        if (match == id)
            continue;
        if (!match.isEmpty()) {
            idMap.insert(id, match);
            continue;
        }
        const QString fresh = newMergedTemplateId();
        idMap.insert(id, fresh);
        addMergedTemplate(library, names, fresh, object);
    }
    return idMap;
}

namespace {

// Whether the remap may change these properties: a text naming a mapped id, or any list or object
// (id lists are read entry by entry and send sequences rewritten whole). A mapped empty id names
// every template key a node leaves out, so then every node may change.
bool mayNameMappedTemplate(const QJsonObject &properties, const QHash<QString, QString> &idMap)
{
    if (idMap.contains(QString()))
        return true;
    for (auto it = properties.constBegin(); it != properties.constEnd(); ++it) {
        const QJsonValue value = it.value();
        if (value.isArray() || value.isObject() || (value.isString() && idMap.contains(value.toString())))
            return true;
    }
    return false;
}

void remapTemplateProperties(QJsonObject &properties, const QHash<QString, QString> &idMap)
{
    const QString receiveId = properties.value(FrameTemplates::ReceiveId).toString();
    if (idMap.contains(receiveId))
        properties.insert(FrameTemplates::ReceiveId, idMap.value(receiveId));
    FrameTemplates::mapSendFrames(properties, [&idMap](QJsonObject &frame) {
        const QString sendId = frame.value(FrameTemplates::SendId).toString();
        if (idMap.contains(sendId))
            frame.insert(FrameTemplates::SendId, idMap.value(sendId));
    });
    if (const QJsonValue receiveIds = properties.value(FrameTemplates::ReceiveIds); receiveIds.isArray()) {
        QJsonArray ids = receiveIds.toArray();
        for (qsizetype k = 0; k < ids.size(); ++k) {
            if (ids.at(k).isString() && idMap.contains(ids.at(k).toString()))
                ids.replace(k, idMap.value(ids.at(k).toString()));
        }
        properties.insert(FrameTemplates::ReceiveIds, ids);
    }
}

// True when a template id in widgets was mapped. A node is written back only when it changed: most
// pasted widgets name no template, and rewriting each would copy the whole array's nodes. Every
// object node is handed to visit(node, depth) as it was before the remap, parents first.
template <typename Visit>
bool remapTemplateIdsAt(QJsonArray &widgets, const QHash<QString, QString> &idMap, int depth, Visit &visit)
{
    bool anyChanged = false;
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QJsonValue element = widgets.at(i);
        if (!element.isObject())
            continue;
        QJsonObject node = element.toObject();
        visit(std::as_const(node), depth);
        bool nodeChanged = false;
        const QJsonObject properties = node.value(QLatin1String("properties")).toObject();
        QJsonObject changed = properties;
        if (mayNameMappedTemplate(properties, idMap))
            remapTemplateProperties(changed, idMap);
        if (changed != properties) {
            node.insert(QLatin1String("properties"), changed);
            nodeChanged = true;
        }
        if (depth + 1 < kMaxWidgetDepth) {
            if (const QJsonValue children = node.value(QLatin1String("children")); children.isArray()) {
                QJsonArray remapped = children.toArray();
                if (remapTemplateIdsAt(remapped, idMap, depth + 1, visit)) {
                    node.insert(QLatin1String("children"), remapped);
                    nodeChanged = true;
                }
            }
        }
        if (nodeChanged) {
            widgets.replace(i, node);
            anyChanged = true;
        }
    }
    return anyChanged;
}

} // namespace

void remapClipboardTemplates(QJsonArray &widgets, const QHash<QString, QString> &idMap)
{
    const auto none = [](const QJsonObject &, int) {};
    remapTemplateIdsAt(widgets, idMap, 0, none);
}

QJsonObject importClipboardFrameTemplates(Project &pasted, QJsonObject library)
{
    const QHash<QString, QString> idMap = mergeFrameTemplateLibrary(library, pasted.frameTemplates);
    if (idMap.isEmpty())
        return library;
    const Project earlier = pasted;
    pasted.frameTemplates = library;

    // One walk remaps the widgets and reads each node as it was: the cards whose templates
    // changed, and what the reference review reads, which the remap leaves as it was (below the
    // walk's depth too, as the review goes to any depth).
    QHash<QString, FieldChanges> cardChanges;
    QSet<QString> reviewedTexts;
    const auto visitCard = [&](const QJsonObject &node, const QString &type) {
        if (!supportsRouteTransport(type, RouteTransport::Bytes))
            return;
        const QJsonObject properties = node.value(QLatin1String("properties")).toObject();
        const QStringList oldIds = earlier.linkReceiveTemplateIds(properties);
        QStringList newIds;
        for (const QString &id : oldIds)
            newIds.append(mappedTemplateId(idMap, id));
        if (newIds == oldIds)
            return;
        const PublishedFields before = publishedFields(earlier.linkReceiveFormat(properties),
                                                       earlier.linkReceiveTemplateId(properties), earlier.frameTemplates);
        const LinkParser::Format format = FrameTemplates::linkFormat(library, newIds, QString(), QJsonObject(),
                                                                     earlier.receiveFormat());
        const PublishedFields after = publishedFields(format, newIds.size() == 1 ? newIds.constFirst() : QString(), library);
        QHash<QString, FieldChange> explicitChanges;
        for (auto alias = before.aliases.constBegin(); alias != before.aliases.constEnd(); ++alias) {
            for (auto mapped = idMap.constBegin(); mapped != idMap.constEnd(); ++mapped) {
                const QString prefix = hexTemplateFieldKey(mapped.key(), QString());
                if (alias.key().startsWith(prefix)) {
                    explicitChanges.insert(alias.key(),
                                           {hexTemplateFieldKey(mapped.value(), alias.key().mid(prefix.size())),
                                            QString(), false});
                    break;
                }
            }
        }
        cardChanges.insert(node.value(QLatin1String("id")).toString(),
                           receiveFieldChanges(before, after, explicitChanges, false));
    };
    const auto visit = [&](const QJsonObject &node, int depth) {
        const QString type = node.value(QLatin1String("type")).toString();
        visitCard(node, type);
        addReviewedTexts(node, type, reviewedTexts);
        if (depth + 1 >= kMaxWidgetDepth)
            addReviewedTextsOfTree(node.value(QLatin1String("children")).toArray(), reviewedTexts);
    };
    remapTemplateIdsAt(pasted.widgets, idMap, 0, visit);

    const FieldChanges noDefaultChanges;
    ReceiveReferences references;
    references.project = &earlier;
    references.defaultChanges = &noDefaultChanges;
    references.cardChanges = &cardChanges;
    references.projectParser = earlier.parserType();
    references.defaultAffected = false;
    pasted.widgets = reviewChangedCardReferences(pasted.widgets, references, reviewedTexts);
    return library;
}

} // namespace tmsl
