/*
 * Resolves the template ids stored in cards and widgets into receive formats, and collects or
 * rewrites the send ids. Single templates go through find, which turns the stored object into an
 * Entry. The group check builds its candidate with linkFormat, so what it validates has the same
 * shape as the format a card receives. Template order follows the order of the ids.
 */
#include "core/protocol/frame_templates.h"

#include "core/protocol/hex_frame_parser.h"
#include "core/text/quoted_input.h"
#include "core/text/translation.h"

#include <QJsonArray>

namespace tmsl::FrameTemplates {

namespace {

QString stringValue(const QJsonObject &object, QLatin1String key)
{
    return object.value(key).toString();
}

} // namespace

QJsonObject Entry::toJson() const
{
    QJsonObject json{{QLatin1String("name"), name},
                     {QLatin1String("parser"), parser},
                     {QLatin1String("parserConfig"), parserConfig}};
    if (!sample.isEmpty())
        json.insert(QLatin1String("sample"), sample);
    return json;
}

std::optional<Entry> find(const QJsonObject &templates, const QString &id)
{
    const QJsonValue value = templates.value(id);
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    return Entry{stringValue(object, QLatin1String("name")), stringValue(object, QLatin1String("parser")),
                 object.value(QLatin1String("parserConfig")).toObject(), stringValue(object, QLatin1String("sample"))};
}

LinkParser::Format linkFormat(const QJsonObject &templates, const QStringList &ids, const QString &parser,
                              const QJsonObject &config, const LinkParser::Format &defaultFormat)
{
    if (ids.size() >= 2) {
        QJsonArray group;
        for (const QString &id : ids) {
            // An id without a template becomes an object holding just "id". The inserted id also
            // replaces any "id" key the template itself contains.
            QJsonObject object = templates.value(id).toObject();
            object.insert(QLatin1String("id"), id);
            group.append(object);
        }
        return {LinkParser::HexGroup, QJsonObject{{LinkParser::GroupTemplates, group}}};
    }
    if (ids.size() == 1) {
        // An id that names no template falls through to the card's own parser instead of failing.
        if (const auto entry = find(templates, ids.first()))
            return {entry->parser, entry->parserConfig};
    }
    // An inheriting card ignores its own config, even a filled one.
    if (parser.isEmpty() || parser == LinkParser::Inherit)
        return defaultFormat;
    // Tested before the comparison of names: with a default of "hex", a card set to "hex" keeps
    // its own non-empty config, and takes the default's when it has none.
    if (!config.isEmpty())
        return {parser, config};
    if (parser == defaultFormat.parser)
        return defaultFormat;
    return {parser, QJsonObject()};
}

QStringList receiveIds(const QJsonObject &object)
{
    QStringList ids;
    // Duplicates and empty texts stay in the list, so positions match the stored array; sendIds
    // drops both.
    for (const QJsonValue &value : object.value(ReceiveIds).toArray())
        ids.append(value.toString());
    if (ids.isEmpty()) {
        const QString single = object.value(ReceiveId).toString();
        if (!single.isEmpty())
            ids.append(single);
    }
    return ids;
}

QStringList sendIds(const QJsonObject &object)
{
    QStringList ids;
    const auto add = [&ids](const QString &id) {
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    };
    add(object.value(SendId).toString());
    for (const QJsonValue &step : object.value(SendSequence).toArray())
        add(step.toObject().value(SendId).toString());
    return ids;
}

QString receiveGroupProblem(const QJsonObject &templates, const QJsonValue &value)
{
    // Only an absent key is undefined. An explicit null gets past this test and is reported as
    // lacking two templates.
    if (value.isUndefined())
        return {};
    const QJsonArray elements = value.toArray();
    if (value.isArray() && elements.isEmpty())
        return {};
    if (!value.isArray() || elements.size() < 2)
        return translated("请选择至少两个 HEX 接收模板");
    QStringList ids;
    for (const QJsonValue &element : elements) {
        const QString id = element.toString();
        const auto entry = find(templates, id);
        // Each id is checked before the group is built, so the message can name the one at fault.
        if (!entry || entry->parser != u"hex")
            return translated("接收模板组仅接受已定义的 HEX 模板 · %1").arg(quotedInput(id));
        ids.append(id);
    }
    QString problem;
    // At least two ids are present here, so linkFormat takes its group branch and the empty
    // parser, config and default go unused. Only the problem text is kept.
    hexFrameVariants(linkFormat(templates, ids, QString(), QJsonObject(), {}).config, &problem);
    return problem;
}

void mapSendFrames(QJsonObject &widget, const std::function<void(QJsonObject &)> &fn)
{
    // Runs before the sequence is read, so steps that fn puts on the widget are visited as well.
    fn(widget);
    const QJsonArray sequence = widget.value(SendSequence).toArray();
    QJsonArray mapped;
    for (const QJsonValue &element : sequence) {
        QJsonObject step = element.toObject();
        fn(step);
        mapped.append(step);
    }
    // An absent sequence and the mapped result are both empty arrays, so no key is added.
    if (mapped != sequence)
        widget.insert(SendSequence, mapped);
}

} // namespace tmsl::FrameTemplates
