// Which connection feeds a receive row and how it cuts its frames, and the field names that the
// connections of a route publish for the key and JSON path completers.
#include "designer/properties/property_editor.h"
#include "designer/properties/property_rows.h"

#include "core/catalog/chart_curves.h"
#include "core/document/project.h"
#include "core/document/route_resolution.h"
#include "core/logic/binding.h"
#include "core/protocol/frame_templates.h"
#include "core/protocol/hex_frame.h"
#include "core/protocol/hex_frame_parser.h"
#include "core/protocol/protocol_parser.h"
#include "core/text/translation.h"
#include "core/text/vocabulary.h"
#include "designer/canvas/canvas_item.h"
#include "designer/properties/connection_source_edit.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>

#include <utility>

namespace tmsl {

namespace {

// These card types cut a stream into frames and so have a receive format. CAN cards are not among
// them; their names are collected through canNames.
bool isFramedCardType(QStringView type)
{
    return type == WidgetType::SerialConfigCard || type == WidgetType::TcpConfigCard
        || type == WidgetType::UdpConfigCard || type == WidgetType::MqttConfigCard;
}

QString unresolvedSourceText()
{
    return translated("请先选定要编辑的来源连接");
}

// Depth-first, a node before its children; the path holds the index at every level.
bool findNodePath(const QJsonArray &widgets, const QString &id, QList<qsizetype> &path)
{
    for (qsizetype i = 0; i < widgets.size(); ++i) {
        const QJsonObject node = widgets.at(i).toObject();
        path.append(i);
        // A node without an id would match an empty id, so receivedFieldNames and
        // resolveReceiveSource rule out an empty id before they search.
        if (node.value(QLatin1String("id")).toString() == id)
            return true;
        const QJsonValue children = node.value(QLatin1String("children"));
        if (children.isArray() && findNodePath(children.toArray(), id, path))
            return true;
        path.removeLast();
    }
    return false;
}

// Qt JSON values are copies, so changing a nested node alters nothing above it. Each level
// therefore takes its node out, changes it and puts it back on the way up. The path must be one
// that findNodePath found in this same array.
void writeNodeProperties(QJsonArray &widgets, const QList<qsizetype> &path, qsizetype depth, const QJsonObject &changes)
{
    const qsizetype index = path.at(depth);
    QJsonObject node = widgets.at(index).toObject();
    if (depth + 1 == path.size()) {
        QJsonObject properties = node.value(QLatin1String("properties")).toObject();
        // The changes are merged: listed properties are added or overwritten, the others keep
        // their values.
        for (auto it = changes.begin(); it != changes.end(); ++it)
            properties.insert(it.key(), it.value());
        node.insert(QLatin1String("properties"), properties);
    } else {
        QJsonArray children = node.value(QLatin1String("children")).toArray();
        writeNodeProperties(children, path, depth + 1, changes);
        node.insert(QLatin1String("children"), children);
    }
    widgets.replace(index, node);
}

// Collects names without duplicates in the order they were first added, which a set alone would
// lose.
class NameList {
public:
    void add(const QString &name)
    {
        if (!m_seen.contains(name)) {
            m_seen.insert(name);
            m_names.append(name);
        }
    }
    // For plain keys only top-level rows count. For JSON paths nested rows count too, but a
    // top-level key that contains a dot is left out: a key literally named a.b would look like b
    // inside a.
    void addRecord(const Message &record, bool jsonPaths)
    {
        for (const TextFieldValue &row : textFieldValues(record)) {
            if (!jsonPaths) {
                if (!row.nested)
                    add(row.path);
            } else if (row.nested || (!row.path.isEmpty() && !row.path.contains(u'.'))) {
                add(row.path);
            }
        }
    }
    // Moves the list out while the set of seen names stays filled, so this is the last call on a
    // list.
    QStringList take() { return std::move(m_names); }

private:
    QStringList m_names;
    QSet<QString> m_seen;
};

// Runs the sample text of the template through a line parser as if it had been received, so the
// names offered are those that real decoding yields. No template, an unknown one or an empty
// sample adds nothing.
void addTemplateSampleNames(NameList &names, const Project &project, const QJsonObject &properties,
                            const LinkParser::Format &format, bool jsonPaths)
{
    const QString templateId = project.linkReceiveTemplateId(properties);
    if (templateId.isEmpty())
        return;
    const std::optional<FrameTemplates::Entry> entry = FrameTemplates::find(project.frameTemplates, templateId);
    if (!entry || entry->sample.isEmpty())
        return;
    QJsonObject config = format.config;
    // The sample is turned into UTF-8 bytes below, so the parser must decode UTF-8 whatever
    // encoding the link itself uses.
    config.insert(QStringLiteral("encoding"), QStringLiteral("utf-8"));
    const std::unique_ptr<Parser> parser = createParser(QStringLiteral("line"), config);
    if (!parser)
        return;
    const QJsonValue terminatorValue = config.value(QLatin1String("terminator"));
    const QByteArray terminator =
        (terminatorValue.isString() ? terminatorValue.toString() : QStringLiteral("\n")).toUtf8();
    QByteArray bytes = entry->sample.toUtf8();
    // The line parser is given a finished frame: a sample without its closing terminator gets one,
    // with a line feed as the default when none is configured.
    if (!bytes.endsWith(terminator))
        bytes.append(terminator);
    for (const QByteArray &frame : parser->frames(bytes)) {
        for (const DecodedRecord &record : parser->decodeRecords(frame))
            names.addRecord(record.message, jsonPaths);
    }
}

// HEX formats name their fields in the configuration, so no data is needed for them. Line formats
// have no such list, and their names come from samples. For JSON paths the HEX branches are
// skipped and the line test then ends the call with nothing added.
void collectCardNames(NameList &names, const Project *project, const QJsonObject &node, bool jsonPaths)
{
    const QJsonObject properties = node.value(QLatin1String("properties")).toObject();
    const LinkParser::Format format = frameFormat(project, properties);
    if (!jsonPaths && format.parser == LinkParser::HexGroup) {
        if (const auto variants = hexFrameVariants(format.config)) {
            for (const HexFrameVariant &variant : *variants) {
                for (const HexField &field : variant.config.fields)
                    names.add(hexTemplateFieldKey(variant.id, field.name));
            }
        }
        return;
    }
    if (!jsonPaths && format.parser == u"hex") {
        if (const auto config = hexFrameConfig(format.config)) {
            for (const HexField &field : config->fields)
                names.add(field.name);
        }
        return;
    }
    // Samples and templates both live in the project, so without one there are no names for text
    // frames.
    if (!project || format.parser != u"line")
        return;
    const QString id = node.value(QLatin1String("id")).toString();
    const auto seen = project->textSamples.constFind(id);
    if (seen != project->textSamples.cend())
        names.addRecord(*seen, jsonPaths);
    // Names from the stored sample of the card come first; the template sample then adds only
    // those not yet seen.
    addTemplateSampleNames(names, *project, properties, format, jsonPaths);
}

void collectTreeNames(NameList &names, const Project *project, const QJsonArray &widgets, const QString &linkId,
                      bool jsonPaths)
{
    for (const QJsonValue &value : widgets) {
        const QJsonObject node = value.toObject();
        const QString type = node.value(QLatin1String("type")).toString();
        const QString id = node.value(QLatin1String("id")).toString();
        // An empty link id and the broadcast id both select every framed card; otherwise only the
        // card with that id is read.
        if (isFramedCardType(type) && (linkId.isEmpty() || linkId == DataRoute::Broadcast || linkId == id))
            collectCardNames(names, project, node, jsonPaths);
        const QJsonValue children = node.value(QLatin1String("children"));
        // The search goes on into the children even when the node itself did not match, since
        // cards can sit inside containers.
        if (children.isArray())
            collectTreeNames(names, project, children.toArray(), linkId, jsonPaths);
    }
}

} // namespace

namespace {

// Takes a format that has already been read, so a caller that holds one does not make the project
// work it out again. Both template ids are the same here, as the project has nothing above it to
// follow.
FrameSource defaultFrameSource(const Project &project, LinkParser::Format format)
{
    FrameSource source;
    source.format = std::move(format);
    source.templateId = project.serial.value(FrameTemplates::ReceiveId).toString();
    source.storedTemplateId = source.templateId;
    return source;
}

} // namespace

FrameSource defaultFrameSource(const Project &project)
{
    return defaultFrameSource(project, project.receiveFormat());
}

// The format and templateId are what the project resolves for this card, while storedTemplateId is
// what the card itself holds. Keeping both lets a caller tell the effective template from the
// stored one.
FrameSource cardFrameSource(const Project &project, const QString &cardId, const QJsonObject &cardProperties)
{
    FrameSource source;
    source.cardId = cardId;
    source.format = project.linkReceiveFormat(cardProperties);
    source.templateId = project.linkReceiveTemplateId(cardProperties);
    source.storedTemplateId = cardProperties.value(FrameTemplates::ReceiveId).toString();
    return source;
}

// Without a project there is nothing to inherit from: an empty or inheriting parser becomes line
// with an empty configuration, and the card's own parserConfig is then ignored. A card set to hex
// keeps hex and its configuration.
LinkParser::Format frameFormat(const Project *project, const QJsonObject &cardProperties)
{
    if (project)
        return project->linkReceiveFormat(cardProperties);
    const QString parser = cardProperties.value(QLatin1String("defaultParser")).toString();
    if (parser.isEmpty() || parser == LinkParser::Inherit)
        return {QStringLiteral("line"), {}};
    return {parser, cardProperties.value(QLatin1String("parserConfig")).toObject()};
}

// Returns a copy, or an empty object if the id is not found. Changing the result does not change
// the tree; updateFrameProperties does that.
QJsonObject widgetById(const QJsonArray &widgets, const QString &id)
{
    QList<qsizetype> path;
    if (!findNodePath(widgets, id, path))
        return {};
    QJsonArray level = widgets;
    QJsonObject node;
    // Each step goes one level down, so the node left after the last index is the one searched
    // for.
    for (const qsizetype index : std::as_const(path)) {
        node = level.at(index).toObject();
        level = node.value(QLatin1String("children")).toArray();
    }
    return node;
}

// Returns false and leaves the array untouched when no node has the id.
bool updateFrameProperties(QJsonArray &widgets, const QString &id, const QJsonObject &changes)
{
    QList<qsizetype> path;
    if (!findNodePath(widgets, id, path))
        return false;
    writeNodeProperties(widgets, path, 0, changes);
    return true;
}

bool usesFreeFrame(QStringView mode)
{
    return mode == ParseMode::KeyValue || mode == ParseMode::JsonPath || mode == ParseMode::HexBytes;
}

// A route to one card reads that card alone; an empty or broadcast route gathers from the whole
// tree. An id that matches nothing gives an empty card without a type, and so an empty list.
QStringList receivedFieldNames(const Project *project, const QJsonArray &widgets, const DataRoute &route,
                               bool jsonPaths)
{
    NameList names;
    if (!route.linkId.isEmpty() && route.linkId != DataRoute::Broadcast) {
        // The form asks on every refresh: find the one card once instead of walking the tree twice.
        const QJsonObject card = widgetById(widgets, route.linkId);
        // CAN signals are offered as plain keys only, never as JSON paths. The card is wrapped in
        // an array of its own because canNames expects a widget list.
        if (!jsonPaths && card.value(QLatin1String("type")).toString() == QLatin1String("CanConfigCard")) {
            for (const QString &key : canNames(project, QJsonArray{card}, route).signalKeys)
                names.add(key);
        }
        if (isFramedCardType(card.value(QLatin1String("type")).toString()))
            collectCardNames(names, project, card, jsonPaths);
        return names.take();
    }
    if (!jsonPaths) {
        for (const QString &key : canNames(project, widgets, route).signalKeys)
            names.add(key);
    }
    collectTreeNames(names, project, widgets, route.linkId, jsonPaths);
    return names.take();
}

// Inside a pass each target is resolved once and then returned from the list; outside a pass the
// list is unset and every call resolves afresh. The list must not survive a change to the project
// or the item, or it would return an outdated source.
FrameSource PropertyEditor::receiveSource(ReceiveTarget target) const
{
    // The rules of one pass commit nothing, so a source asked for again is the one found before.
    if (passReceiveSources) {
        for (const auto &[asked, source] : std::as_const(*passReceiveSources)) {
            if (asked == target)
                return source;
        }
        passReceiveSources->append({target, resolveReceiveSource(target)});
        return passReceiveSources->constLast().second;
    }
    return resolveReceiveSource(target);
}

// Finds the source in steps: project default, the card being edited, then the card named by the
// binding, curve or observer, and last the only connection that fits. The project default is
// answered before the item test because it is asked for with no item selected.
FrameSource PropertyEditor::resolveReceiveSource(ReceiveTarget target) const
{
    if (!project)
        return {};
    if (target == ReceiveTarget::ProjectDefault)
        return defaultFrameSource(*project);
    if (!item)
        return {};
    if (target == ReceiveTarget::Card)
        return cardFrameSource(*project, item->id, item->properties);

    // A curve's three members are read alone: the form asks on every refresh.
    const QJsonObject &owner = target == ReceiveTarget::Observer ? item->properties : item->binding;
    const std::optional<CurveRoute> curveRoute =
        target == ReceiveTarget::Curve ? std::optional<CurveRoute>(shownCurveRoute()) : std::nullopt;
    RouteTransport transport = RouteTransport::Messages;
    if (target == ReceiveTarget::Observer) {
        transport = widgetReceiveTransport(item->meta ? item->meta->type : QString());
    } else {
        // A missing or non-text mode counts as key-value.
        const QJsonValue mode = curveRoute ? curveRoute->parseMode : owner.value(QLatin1String("parseMode"));
        transport = bindingRouteTransport(mode.isString() ? mode.toString() : ParseMode::KeyValue.toString());
    }
    QString cardId = curveRoute ? curveRoute->sourceCardId : owner.value(QLatin1String("sourceCardId")).toString();
    const QString endpoint =
        curveRoute ? curveRoute->sourceEndpoint : owner.value(QLatin1String("sourceEndpoint")).toString();
    const QJsonArray widgets = currentWidgets(project, scene);

    // The problem text is translated only for a source left unresolved.
    const auto unresolved = [] {
        FrameSource source;
        source.problem = unresolvedSourceText();
        return source;
    };
    // A broadcast names no single connection, so there is no one format to show or edit.
    if (cardId == DataRoute::Broadcast)
        return unresolved();
    // With no card named, the number of matching connections decides: none gives the project
    // default, one is used, and two or more leave the source unresolved, since picking one would
    // be a guess.
    if (cardId.isEmpty()) {
        RouteFilter filter;
        filter.transport = transport;
        // The project's format is read once, for the routes and for the default it may give.
        LinkParser::Format projectFormat = project->receiveFormat();
        const auto candidates = routeConnections(widgets, filter, !endpoint.isEmpty(), projectFormat.parser);
        if (candidates.isEmpty())
            return defaultFrameSource(*project, std::move(projectFormat));
        if (candidates.size() > 1)
            return unresolved();
        cardId = candidates.first().first;
        // A single match may carry no card id; it then uses the project format. The format is
        // moved out only in statements that return, so it is never read after the move.
        if (cardId.isEmpty())
            return defaultFrameSource(*project, std::move(projectFormat));
    }
    const QJsonObject node = widgetById(widgets, cardId);
    if (isFramedCardType(node.value(QLatin1String("type")).toString()))
        return cardFrameSource(*project, cardId, node.value(QLatin1String("properties")).toObject());
    // A card without frames of its own, or an id not found on the canvas, gives a source with the
    // id alone; format, template and problem keep their defaults.
    FrameSource named;
    named.cardId = cardId;
    return named;
}

// Gives an empty object without an item; a missing project is handled by frameFormat.
QJsonObject PropertyEditor::cardFrameConfig() const
{
    return item ? frameFormat(project, item->properties).config : QJsonObject();
}

} // namespace tmsl
