/*
 * Converts a Project to its JSON document and back, works out which receive format applies, and
 * chooses the version stamp. Both toJson variants end in documentOf and differ in who supplies the
 * saved widgets and the answers about the tree: a fresh walk or the cache.
 * projectSendConfiguration is called with true on the way out and false on the way in, so the
 * widgets held in memory need not look like those in a document. Group names pass through
 * normalizedGroups in both directions.
 */
#include "core/document/project.h"

#include "core/document/format_version.h"
#include "core/document/project_json_cache.h"
#include "core/document/s7_widgets.h"
#include "core/document/send_configuration.h"
#include "core/s7/s7_address.h"
#include "core/text/json_number.h"
#include "core/text/translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSaveFile>

namespace tmsl {

QJsonObject Project::defaultSerial()
{
    return QJsonObject{
        {QStringLiteral("baudRate"), 115200},
        {QStringLiteral("dataBits"), 8},
        {QStringLiteral("parity"), QStringLiteral("None")},
        {QStringLiteral("stopBits"), 1},
        {QStringLiteral("parser"), QStringLiteral("line")},
        {QStringLiteral("parserConfig"), QJsonObject{{QStringLiteral("separator"), QStringLiteral(",")}}},
    };
}

QString Project::assetBaseDir() const
{
    if (!filePath.isEmpty())
        return QFileInfo(filePath).absolutePath();
    return QDir::currentPath();
}

QString Project::iconPath() const
{
    if (icon.isEmpty())
        return QString();
    if (QFileInfo(icon).isRelative())
        return QDir(assetBaseDir()).absoluteFilePath(icon);
    return icon;
}

// A template that is found wins over the parser stored beside it. An id that matches no template
// falls through to the stored parser and its config, with "line" when no parser text is given.
LinkParser::Format Project::receiveFormat() const
{
    const QString templateId = serial.value(FrameTemplates::ReceiveId).toString();
    if (const auto entry = FrameTemplates::find(frameTemplates, templateId))
        return {entry->parser, entry->parserConfig};
    return {serial.value(QLatin1String("parser")).toString(QStringLiteral("line")),
            serial.value(QLatin1String("parserConfig")).toObject()};
}

QString Project::parserType() const
{
    return receiveFormat().parser;
}

QJsonObject Project::parserConfig() const
{
    return receiveFormat().config;
}

QStringList Project::linkReceiveTemplateIds(const QJsonObject &cardProperties) const
{
    const QStringList own = FrameTemplates::receiveIds(cardProperties);
    if (!own.isEmpty())
        return own;
    const QString defaultParser = cardProperties.value(QLatin1String("defaultParser")).toString();
    // A card that names the project's own parser still inherits as long as it has no config. With
    // project parser "line", a card set to "line" without parserConfig gets the project's
    // template; the same card with its own separator gets none.
    const bool inherits = defaultParser.isEmpty() || defaultParser == LinkParser::Inherit
        || (defaultParser == parserType() && cardProperties.value(QLatin1String("parserConfig")).toObject().isEmpty());
    if (!inherits)
        return {};
    const QString projectTemplate = serial.value(FrameTemplates::ReceiveId).toString();
    return projectTemplate.isEmpty() ? QStringList() : QStringList{projectTemplate};
}

QString Project::linkReceiveTemplateId(const QJsonObject &cardProperties) const
{
    const QStringList ids = linkReceiveTemplateIds(cardProperties);
    return ids.size() == 1 ? ids.constFirst() : QString();
}

LinkParser::Format Project::linkReceiveFormat(const QJsonObject &cardProperties) const
{
    return FrameTemplates::linkFormat(frameTemplates, FrameTemplates::receiveIds(cardProperties),
                                      cardProperties.value(QLatin1String("defaultParser")).toString(),
                                      cardProperties.value(QLatin1String("parserConfig")).toObject(), receiveFormat());
}

namespace {

// savedWidgets must already be in saved form, since project.widgets is not read here. Sharing this
// function keeps the keys of both toJson variants the same.
QJsonObject documentOf(const Project &project, const QString &version, const QJsonArray &savedWidgets)
{
    QJsonObject document{
        {QStringLiteral("version"), version},
        {QStringLiteral("appName"), project.appName},
        {QStringLiteral("canvas"),
         QJsonObject{{QStringLiteral("width"), project.canvasWidth},
                     {QStringLiteral("height"), project.canvasHeight},
                     {QStringLiteral("gridSize"), project.gridSize}}},
        {QStringLiteral("widgets"), savedWidgets},
        {QStringLiteral("serial"), project.serial},
    };
    if (!project.logic.isEmpty())
        document.insert(QStringLiteral("logic"), normalizedGroups(project.logic));
    if (!project.frameTemplates.isEmpty())
        document.insert(QStringLiteral("frameTemplates"), project.frameTemplates);
    if (!project.enumTables.isEmpty())
        document.insert(QStringLiteral("enumTables"), project.enumTables);
    if (!project.bitProfiles.isEmpty())
        document.insert(QStringLiteral("bitProfiles"), project.bitProfiles);
    if (!project.icon.isEmpty())
        document.insert(QStringLiteral("icon"), project.icon);
    return document;
}

// Answers each question by walking the whole tree; the CAN card ids are collected once, when first
// asked for.
class WalkedTree final : public WidgetTreeFeatures {
public:
    // Only a reference to the array is kept, so the array must outlive this object; formatVersion
    // uses it as a local over its own parameter.
    explicit WalkedTree(const QJsonArray &widgets) : m_widgets(widgets) {}

    bool uses(Feature feature) override { return widgetsUse(feature, m_widgets); }

    const QSet<QString> &canCards() override
    {
        if (!m_canCardsKnown) {
            m_canCards = canCardIds(m_widgets);
            m_canCardsKnown = true;
        }
        return m_canCards;
    }

    bool usesV14(const QSet<QString> &canCards) override { return widgetsUseV14Features(m_widgets, canCards); }

private:
    const QJsonArray &m_widgets;
    QSet<QString> m_canCards;
    // A separate flag is needed because an empty set is a valid answer: a tree without CAN cards
    // would otherwise be walked again at each request.
    bool m_canCardsKnown = false;
};

} // namespace

QJsonObject Project::toJson() const
{
    return documentOf(*this, formatVersion(widgets, logic, frameTemplates, enumTables), projectSendConfiguration(widgets, true));
}

QJsonObject Project::toJson(ProjectJsonCache *cache) const
{
    if (!cache)
        return toJson();
    // The cache has to take this project's widgets first: features() and saveForm() are given no
    // widgets themselves and answer from what the cache holds.
    cache->take(widgets);
    const QString version = formatVersion(cache->features(), logic, frameTemplates, enumTables);
    return documentOf(*this, version, cache->saveForm());
}

// Missing or wrongly typed parts do not fail; they fall back to defaults or become empty. The
// sizes use the same numbers as the member defaults, 1200 by 800 with a grid of 10.
Project Project::fromTrustedJson(const QJsonObject &document)
{
    Project project;
    project.appName = document.value(QLatin1String("appName")).toString(project.appName);
    project.icon = document.value(QLatin1String("icon")).toString();
    const QJsonObject canvas = document.value(QLatin1String("canvas")).toObject();
    project.canvasWidth = wholeNumberOr(canvas.value(QLatin1String("width")), 1200);
    project.canvasHeight = wholeNumberOr(canvas.value(QLatin1String("height")), 800);
    project.gridSize = wholeNumberOr(canvas.value(QLatin1String("gridSize")), 10);
    project.widgets = projectSendConfiguration(document.value(QLatin1String("widgets")).toArray(), false);
    project.logic = normalizedGroups(document.value(QLatin1String("logic")).toObject());
    project.bitProfiles = document.value(QLatin1String("bitProfiles")).toObject();
    project.frameTemplates = document.value(QLatin1String("frameTemplates")).toObject();
    project.enumTables = document.value(QLatin1String("enumTables")).toObject();
    const QJsonObject serial = document.value(QLatin1String("serial")).toObject();
    // Stored keys are laid over defaultSerial one at a time, so {"baudRate": 9600} keeps 8 data
    // bits and parity "None". Nested objects are not merged: a stored parserConfig replaces the
    // default one whole.
    for (auto it = serial.constBegin(); it != serial.constEnd(); ++it)
        project.serial.insert(it.key(), it.value());
    return project;
}

QString Project::formatVersion(const QJsonArray &widgets, const QJsonObject &logic, const QJsonObject &frameTemplates,
                               const QJsonObject &enumTables)
{
    WalkedTree tree(widgets);
    return formatVersion(tree, logic, frameTemplates, enumTables);
}

// Levels are tried from the highest down and the first match is returned, so the order of the
// tests is the rule itself. A tree with both a routed and an S7 widget gets "1.2", and S7 is not
// asked about.
QString Project::formatVersion(WidgetTreeFeatures &tree, const QJsonObject &logic, const QJsonObject &frameTemplates,
                               const QJsonObject &enumTables)
{
    using Feature = WidgetTreeFeatures::Feature;
    if (logicUsesV15Features(logic) || tree.uses(Feature::V15))
        return QStringLiteral("1.5");
    // The lambda puts off collecting the card ids until the logic needs them, and its reference
    // return type keeps std::function from returning a reference to a temporary copy.
    if (!enumTables.isEmpty() || logicUsesV14Features(logic, [&]() -> const QSet<QString> & { return tree.canCards(); })
        || tree.usesV14(tree.canCards()))
        return QStringLiteral("1.4");
    // Any logic that is not empty needs at least 1.3, even when none of its contents matched the
    // tests above.
    if (!frameTemplates.isEmpty() || !logic.isEmpty() || tree.uses(Feature::V13) || tree.uses(Feature::NewCanConfiguration)
        || tree.uses(Feature::StructuredRows))
        return QStringLiteral("1.3");
    if (tree.uses(Feature::Routing))
        return QStringLiteral("1.2");
    if (tree.uses(Feature::S7))
        return QStringLiteral("1.1");
    return QStringLiteral("1.0");
}

// Running this on its own result changes nothing, so applying it at both load and save is harmless
// to names already trimmed.
QJsonObject normalizedGroups(QJsonObject logic)
{
    const QJsonValue declared = logic.value(QLatin1String("dataPointGroups"));
    if (declared.isArray()) {
        QJsonArray groups = declared.toArray();
        for (qsizetype index = 0; index < groups.size(); ++index) {
            // Only strings are trimmed, and no entry is dropped: a blank declared group stays as
            // an empty text, and values of other types stay as they are.
            if (groups.at(index).isString())
                groups.replace(index, groups.at(index).toString().trimmed());
        }
        logic.insert(QStringLiteral("dataPointGroups"), groups);
    }
    const QJsonArray points = logic.value(QLatin1String("points")).toArray();
    QJsonArray copy = points;
    for (qsizetype index = 0; index < copy.size(); ++index) {
        QJsonObject point = copy.at(index).toObject();
        const QJsonValue group = point.value(QLatin1String("group"));
        if (!group.isString())
            continue;
        const QString trimmed = group.toString().trimmed();
        // " A " becomes "A", a blank group loses its key, and "A" takes the continue so that the
        // point is not written back. Entries that are not objects have no group text and were
        // skipped above.
        if (trimmed.isEmpty())
            point.remove(QStringLiteral("group"));
        else if (trimmed != group.toString())
            point.insert(QStringLiteral("group"), trimmed);
        else
            continue;
        copy.replace(index, point);
    }
    // Writing back only on a difference keeps logic without a points array from gaining an empty
    // one.
    if (copy != points)
        logic.insert(QStringLiteral("points"), copy);
    return logic;
}

} // namespace tmsl
