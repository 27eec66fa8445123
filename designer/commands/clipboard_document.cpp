#include "designer/commands/clipboard_document.h"

#include "core/catalog/widget_tree.h"
#include "core/document/project.h"
#include "core/protocol/frame_templates.h"
#include "core/text/value_text.h"
#include "core/text/vocabulary.h"

#include <QHash>
#include <QJsonDocument>

namespace tmsl {

namespace {

const QLatin1StringView kClipChildren("children");
const QLatin1StringView kClipProperties("properties");
const QLatin1StringView kClipType("type");
const QLatin1StringView kClipEnumTable("enumTable");
constexpr Word kClipImageDisplay = u"ImageDisplay";

// Calls rewrite(node) on every object node at any depth, in order; rewrite says whether it changed
// the node. A node goes back into its array only when it or its children changed. Elements that
// are not objects and "children" that are not arrays stay as they are; below kMaxWidgetDepth
// levels nothing is visited, as in every other walk of the widget tree.
template <typename Rewrite>
bool rewriteClipWidgetsAt(QJsonArray &widgets, Rewrite &rewrite, int depth)
{
    bool arrayChanged = false;
    for (qsizetype index = 0; index < widgets.size(); ++index) {
        const QJsonValue value = widgets.at(index);
        if (!value.isObject())
            continue;
        QJsonObject node = value.toObject();
        bool changed = rewrite(node);
        const QJsonValue children = node.value(kClipChildren);
        if (children.isArray() && depth + 1 < kMaxWidgetDepth) {
            QJsonArray rewritten = children.toArray();
            if (rewriteClipWidgetsAt(rewritten, rewrite, depth + 1)) {
                node.insert(kClipChildren, rewritten);
                changed = true;
            }
        }
        if (changed) {
            widgets.replace(index, node);
            arrayChanged = true;
        }
    }
    return arrayChanged;
}

template <typename Rewrite>
QJsonArray rewriteClipWidgets(QJsonArray widgets, Rewrite &rewrite)
{
    rewriteClipWidgetsAt(widgets, rewrite, 0);
    return widgets;
}

// Relative paths re-expressed from one folder for another. A plain path (parts that are neither
// empty, "." nor "..", no backslash or colon) below `from` is seen from `to` as the folder's own
// relative path followed by the path, unless `to` lies in `from` itself; then QDir's cleaning,
// splitting and joining of each of hundreds of paths is left out. Any other path goes to QDir.
class ClipRebase
{
public:
    ClipRebase(const QDir &from, const QDir &to) : m_from(from), m_to(to) {}

    // The path seen from `to`; nothing for an empty or absolute one. A plain path is relative on
    // every platform (no drive, no resource colon, no leading slash), so QFileInfo need not say so.
    std::optional<QString> rebased(const QString &path)
    {
        if (!m_prefix) {
            const QString folder = m_to.relativeFilePath(m_from.absolutePath());
            const bool shortcut = !QDir::isAbsolutePath(folder) && isPlain(folder, true)
                                  && folder != QLatin1StringView("..") && !folder.endsWith(QLatin1StringView("/.."));
            m_prefix = shortcut ? folder + QLatin1Char('/') : QString();
        }
        if (!m_prefix->isEmpty() && isPlain(path, false))
            return *m_prefix + path;
        if (path.isEmpty() || QDir::isAbsolutePath(path))
            return std::nullopt;
        return m_to.relativeFilePath(m_from.absoluteFilePath(path));
    }

private:
    // True for parts joined by single slashes, none empty, "." or "..", and without a backslash or
    // colon; with parentSteps, ".." parts are allowed too.
    static bool isPlain(QStringView path, bool parentSteps)
    {
        if (path.isEmpty())
            return false;
        qsizetype partStart = 0;
        for (qsizetype index = 0; index <= path.size(); ++index) {
            if (index < path.size()) {
                const QChar c = path.at(index);
                if (c == QLatin1Char('\\') || c == QLatin1Char(':'))
                    return false;
                if (c != QLatin1Char('/'))
                    continue;
            }
            const QStringView part = path.sliced(partStart, index - partStart);
            if (part.isEmpty() || part == QLatin1StringView(".") || (!parentSteps && part == QLatin1StringView("..")))
                return false;
            partStart = index + 1;
        }
        return true;
    }

    const QDir &m_from;
    const QDir &m_to;
    // The folder's path seen from `to` and a slash, or empty when plain paths have no shortcut.
    std::optional<QString> m_prefix;
};

// Rewrites the relative path at key so that it names the same file seen from `to`.
bool rebaseClipPath(QJsonObject &object, QLatin1StringView key, ClipRebase &rebase)
{
    const QString path = object.value(key).toString();
    const std::optional<QString> rebased = rebase.rebased(path);
    if (!rebased || *rebased == path)
        return false;
    object.insert(key, *rebased);
    return true;
}

// The same for key in every object of the array at arrayKey; an empty array is left as it is.
bool rebaseClipPathsIn(QJsonObject &properties, QLatin1StringView arrayKey, QLatin1StringView key, ClipRebase &rebase)
{
    QJsonArray entries = properties.value(arrayKey).toArray();
    if (entries.isEmpty())
        return false;
    bool changed = false;
    for (qsizetype index = 0; index < entries.size(); ++index) {
        if (!entries.at(index).isObject())
            continue;
        QJsonObject entry = entries.at(index).toObject();
        if (rebaseClipPath(entry, key, rebase)) {
            entries.replace(index, entry);
            changed = true;
        }
    }
    if (changed)
        properties.insert(arrayKey, entries);
    return changed;
}

bool hasClipAssets(const QString &type)
{
    return type == kClipImageDisplay || type == WidgetType::CanConfigCard || type == WidgetType::SerialConfigCard
        || type == WidgetType::UdpConfigCard || type == WidgetType::MqttConfigCard || type == WidgetType::TcpConfigCard;
}

// Rebases the asset keys of one widget type; true when a path changed.
bool rebaseClipProperties(const QString &type, QJsonObject &properties, ClipRebase &rebase)
{
    const QLatin1StringView mapFile("modbusMapFile");
    const QLatin1StringView dbcFile("dbcFile");
    if (type == kClipImageDisplay)
        return rebaseClipPath(properties, QLatin1StringView("imagePath"), rebase);
    if (type == WidgetType::CanConfigCard) {
        const bool own = rebaseClipPath(properties, dbcFile, rebase);
        return rebaseClipPathsIn(properties, QLatin1StringView("canChannels"), dbcFile, rebase) || own;
    }
    if (type == WidgetType::SerialConfigCard || type == WidgetType::UdpConfigCard || type == WidgetType::MqttConfigCard)
        return rebaseClipPath(properties, mapFile, rebase);
    if (type == WidgetType::TcpConfigCard) {
        const bool own = rebaseClipPath(properties, mapFile, rebase);
        return rebaseClipPathsIn(properties, QLatin1StringView("tcpTargets"), mapFile, rebase) || own;
    }
    return false;
}

} // namespace

std::optional<QJsonObject> clipboardDocument(const QByteArray &bytes, bool acceptPlainWidgets)
{
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    const QJsonObject root = document.isObject() ? document.object() : QJsonObject();
    const QLatin1StringView widgetsKey(kClipboardWidgets);
    QJsonArray widgets;
    if (document.isObject() && root.value(widgetsKey).isArray()) {
        widgets = root.value(widgetsKey).toArray();
    } else if (!acceptPlainWidgets) {
        return std::nullopt;
    } else if (document.isArray()) {
        widgets = document.array();
    } else if (document.isObject() && root.contains(kClipType)) {
        widgets.append(root);
    } else {
        return std::nullopt;
    }

    QJsonObject result;
    result.insert(widgetsKey, widgets);
    const QLatin1StringView versionKey(kClipboardVersion);
    if (root.contains(versionKey)) {
        result.insert(versionKey, root.value(versionKey));
    } else {
        result.insert(versionKey, Project::formatVersion(widgets, {}, {},
                                                         root.value(QLatin1StringView(kClipboardEnumTables)).toObject()));
    }
    for (const char *key : {kClipboardFrameTemplates, kClipboardEnumTables, kClipboardAssetBaseDir}) {
        const QLatin1StringView name(key);
        if (root.contains(name))
            result.insert(name, root.value(name));
    }
    return result;
}

QJsonObject referencedEnums(const QJsonObject &sourceTables, const QJsonArray &widgets)
{
    QJsonObject referenced;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        const QString name = widget.value(kClipProperties).toObject().value(kClipEnumTable).toString();
        const auto found = sourceTables.constFind(name);
        if (found != sourceTables.constEnd())
            referenced.insert(name, found.value());
        return true;
    });
    return referenced;
}

QJsonObject referencedFrameTemplates(const QJsonObject &library, const QJsonArray &widgets)
{
    QJsonObject referenced;
    visitWidgets(widgets, [&](const QJsonObject &widget) {
        const QJsonObject properties = widget.value(kClipProperties).toObject();
        for (const QString &id : FrameTemplates::receiveIds(properties) + FrameTemplates::sendIds(properties)) {
            const auto found = library.constFind(id);
            if (found != library.constEnd())
                referenced.insert(id, found.value());
        }
        return true;
    });
    return referenced;
}

QJsonArray importEnumReferences(QJsonArray widgets, const QJsonObject &sourceTables, QJsonObject &targetTables)
{
    // Once a table is in, a later reference to it gets the same name (the target only gained that
    // identical table), so each table is imported once. A name the source does not hold keeps
    // itself, as the many widgets naming no table do. Widgets of one kind often hold the same
    // properties, which then take the same rewritten object.
    struct Used {
        QString name;
        QJsonValue value;
        bool rewroteBefore = false;
        QJsonObject lastProperties;
        QJsonObject lastRewritten;
    };
    QHash<QString, Used> usedNames;
    auto import = [&](QJsonObject &node) {
        const QJsonObject properties = node.value(kClipProperties).toObject();
        const QString name = properties.value(kClipEnumTable).toString();
        auto used = usedNames.find(name);
        if (used == usedNames.end()) {
            Used made;
            made.name = sourceTables.contains(name) ? importEnumTable(name, sourceTables, targetTables) : name;
            made.value = made.name;
            used = usedNames.insert(name, made);
        }
        if (used->name == name)
            return false;
        if (!used->rewroteBefore || used->lastProperties != properties) {
            QJsonObject rewritten = properties;
            rewritten.insert(kClipEnumTable, used->value);
            used->rewroteBefore = true;
            used->lastProperties = properties;
            used->lastRewritten = rewritten;
        }
        node.insert(kClipProperties, used->lastRewritten);
        return true;
    };
    return rewriteClipWidgets(std::move(widgets), import);
}

QJsonObject rebasedAssetProperties(const QString &type, QJsonObject properties, const QDir &from, const QDir &to)
{
    ClipRebase rebase(from, to);
    rebaseClipProperties(type, properties, rebase);
    return properties;
}

QJsonArray rebasedAssets(QJsonArray widgets, const QDir &from, const QDir &to)
{
    ClipRebase rebasing(from, to);
    auto rebase = [&](QJsonObject &node) {
        const QString type = node.value(kClipType).toString();
        if (!hasClipAssets(type))
            return false;
        QJsonObject properties = node.value(kClipProperties).toObject();
        if (!rebaseClipProperties(type, properties, rebasing))
            return false;
        node.insert(kClipProperties, properties);
        return true;
    };
    return rewriteClipWidgets(std::move(widgets), rebase);
}

QJsonArray copyTemplateReferences(const Project &project, QJsonArray widgets)
{
    auto pin = [&](QJsonObject &node) {
        const QString type = node.value(kClipType).toString();
        if (type != WidgetType::SerialConfigCard && type != WidgetType::TcpConfigCard
            && type != WidgetType::UdpConfigCard && type != WidgetType::MqttConfigCard)
            return false;
        QJsonObject properties = node.value(kClipProperties).toObject();
        if (!FrameTemplates::receiveIds(properties).isEmpty())
            return false;
        const QString inherited = project.linkReceiveTemplateId(properties);
        if (inherited.isEmpty())
            return false;
        properties.insert(FrameTemplates::ReceiveId, inherited);
        node.insert(kClipProperties, properties);
        return true;
    };
    return rewriteClipWidgets(std::move(widgets), pin);
}

QJsonArray withoutMqttPasswords(QJsonArray widgets)
{
    const QLatin1StringView password("defaultPassword");
    auto strip = [&](QJsonObject &node) {
        if (node.value(kClipType).toString() != WidgetType::MqttConfigCard)
            return false;
        QJsonObject properties = node.value(kClipProperties).toObject();
        if (!properties.contains(password))
            return false;
        properties.remove(password);
        node.insert(kClipProperties, properties);
        return true;
    };
    return rewriteClipWidgets(std::move(widgets), strip);
}

} // namespace tmsl
