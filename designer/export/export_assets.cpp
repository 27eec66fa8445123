/*
 * Finds the file references inside widget JSON through one table of kinds and hands each to a
 * visitor. mapAssetPaths walks a single widget; validateAssets runs it with a visitor that only
 * tests the file, bundleAssets with one that copies the file and rewrites the path. Both resolve
 * paths against the given base folder in the same way, so a checked path names the same file when
 * it is copied. The names already given out live in a set owned by the caller, which lets further
 * files join the same assets folder without a collision.
 */
#include "designer/export/export_assets.h"

#include "core/catalog/widget_tree.h"
#include "core/text/error_text.h"
#include "core/text/translation.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

namespace tmsl::exporting {

namespace {

const char kMapUnreadable[] = "Modbus 点表不存在或不可读: %1";
const char kMapCopyFailed[] = "无法复制 Modbus 点表: %1";

// A new kind needs only a row here, as the check, the copy and the listing of outside files all
// read this table. With a nested key the property key counts twice: a TcpConfigCard is asked for
// its own modbusMapFile and then for the one in each object of tcpTargets.
constexpr std::array<BundledAssetKind, 6> kBundledAssetKinds = {{
    {u"ImageDisplay", u"imagePath", "图片不存在或不可读: %1", "无法复制图片: %1", nullptr},
    {u"CanConfigCard", u"dbcFile", "DBC 文件不存在或不可读: %1", "无法复制 DBC 文件: %1", u"canChannels"},
    {u"SerialConfigCard", u"modbusMapFile", kMapUnreadable, kMapCopyFailed, nullptr},
    {u"TcpConfigCard", u"modbusMapFile", kMapUnreadable, kMapCopyFailed, u"tcpTargets"},
    {u"UdpConfigCard", u"modbusMapFile", kMapUnreadable, kMapCopyFailed, nullptr},
    {u"MqttConfigCard", u"modbusMapFile", kMapUnreadable, kMapCopyFailed, nullptr},
}};

const QString kMapSuffix = QStringLiteral(".mbmap.json");

QString key(const char16_t *text)
{
    return QString::fromUtf16(text);
}

bool visitPath(QJsonObject &holder, const QString &propertyKey, const BundledAssetKind &kind,
               const AssetPathVisitor &visit)
{
    const QString original = holder.value(propertyKey).toString();
    // A missing property or one that is not a string reads as empty too, so an unset reference is
    // skipped without calling the visitor.
    if (original.isEmpty())
        return true;
    QString path = original;
    if (!visit(path, kind))
        return false;
    if (path != original)
        holder.insert(propertyKey, path);
    return true;
}

bool bundleAt(QJsonArray &widgets, const QString &baseFolder, const QString &assetsFolder, QSet<QString> &usedNames,
              QString *error, int depth)
{
    const AssetPathVisitor copy = [&](QString &path, const BundledAssetKind &kind) {
        const QString resolved = resolvedAssetPath(path, baseFolder);
        if (!readableAsset(resolved, kind, error))
            return false;
        // The name is reserved before the copy, so two references to one file yield two copies,
        // such as logo.png and logo_1.png.
        const QString name = assetName(resolved, usedNames);
        const QString copyFailed = translated(kind.copyFailedMessage).arg(QDir::toNativeSeparators(resolved));
        if (!QDir().mkpath(assetsFolder) || !QFile::copy(resolved, assetsFolder + u'/' + name))
            return fail(error, copyFailed);
        path = QStringLiteral("assets/") + name;
        return true;
    };

    for (qsizetype index = 0; index < widgets.size(); ++index) {
        QJsonObject widget = widgets.at(index).toObject();
        if (!mapAssetPaths(widget, copy))
            return false;
        // The same depth as the check walks, so nothing is copied that was not checked.
        QJsonArray children = widget.value(QLatin1String("children")).toArray();
        if (!children.isEmpty() && depth + 1 < kMaxWidgetDepth) {
            if (!bundleAt(children, baseFolder, assetsFolder, usedNames, error, depth + 1))
                return false;
            widget.insert(QLatin1String("children"), children);
        }
        // QJsonArray hands out copies, so the changed widget has to be written back; an entry that
        // is no object is left as it was instead of becoming an empty object.
        if (widgets.at(index).isObject())
            widgets.replace(index, widget);
    }
    return true;
}

} // namespace

std::span<const BundledAssetKind> bundledAssetKinds()
{
    return kBundledAssetKinds;
}

bool readableAsset(const QString &path, const BundledAssetKind &kind, QString *error)
{
    QFile file(path);
    // isFile is tested first, so a named pipe is refused without being opened, which could block.
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return fail(error, translated(kind.unreadableMessage).arg(QDir::toNativeSeparators(path)));
    return true;
}

bool mapAssetPaths(QJsonObject &widget, const AssetPathVisitor &visit)
{
    const QString type = widget.value(QLatin1String("type")).toString();
    const QJsonObject original = widget.value(QLatin1String("properties")).toObject();
    QJsonObject properties = original;
    for (const BundledAssetKind &kind : kBundledAssetKinds) {
        if (type != key(kind.widgetType))
            continue;
        const QString propertyKey = key(kind.propertyKey);
        if (!visitPath(properties, propertyKey, kind, visit))
            return false;
        if (!kind.nestedArrayKey)
            continue;
        const QString arrayKey = key(kind.nestedArrayKey);
        QJsonArray rows = properties.value(arrayKey).toArray();
        for (qsizetype index = 0; index < rows.size(); ++index) {
            QJsonObject row = rows.at(index).toObject();
            if (!visitPath(row, propertyKey, kind, visit))
                return false;
            rows.replace(index, row);
        }
        // Writing an empty array back would add the key to a widget that did not have it.
        if (!rows.isEmpty())
            properties.insert(arrayKey, rows);
    }
    if (properties != original)
        widget.insert(QLatin1String("properties"), properties);
    return true;
}

QString resolvedAssetPath(const QString &path, const QString &baseFolder)
{
    return QDir::cleanPath(QDir::isAbsolutePath(path) ? path : baseFolder + u'/' + path);
}

bool outsideProjectFolder(const QString &path, const QString &baseFolder)
{
    if (QDir::isAbsolutePath(path))
        return true;
    const QString base = QDir::cleanPath(baseFolder);
    // The trailing slash keeps a sibling with the same beginning out: with base /data/pump,
    // ../pump2/a.png resolves to /data/pump2/a.png, which starts with /data/pump but not with
    // /data/pump/. A detour such as ../pump/a.png resolves to the inside and does not count as
    // outside.
    const QString inside = base.endsWith(u'/') ? base : base + u'/';
    return !resolvedAssetPath(path, base).startsWith(inside);
}

bool validateAssets(const QJsonArray &widgets, const QString &baseFolder, QString *error)
{
    const AssetPathVisitor check = [&](QString &path, const BundledAssetKind &kind) {
        return readableAsset(resolvedAssetPath(path, baseFolder), kind, error);
    };
    return visitWidgets(widgets, [&](const QJsonObject &node) {
        QJsonObject widget = node;
        return mapAssetPaths(widget, check);
    });
}

QString assetName(const QString &path, QSet<QString> &usedNames)
{
    const QString fileName = QFileInfo(path).fileName();
    QString base = fileName;
    QString suffix;
    // The double suffix is tested before the last dot: a taken line.mbmap.json becomes
    // line_1.mbmap.json, where splitting at the last dot would give line.mbmap_1.json and lose the
    // suffix.
    if (fileName.endsWith(kMapSuffix, Qt::CaseInsensitive)) {
        base = fileName.chopped(kMapSuffix.size());
        suffix = fileName.right(kMapSuffix.size());
    } else if (const qsizetype dot = fileName.lastIndexOf(u'.'); dot >= 0) {
        base = fileName.left(dot);
        suffix = fileName.mid(dot);
    }
    QString candidate = fileName;
    for (int number = 1; usedNames.contains(candidate); ++number)
        candidate = base + u'_' + QString::number(number) + suffix;
    usedNames.insert(candidate);
    return candidate;
}

bool bundleAssets(QJsonArray &widgets, const QString &baseFolder, const QString &assetsFolder, QSet<QString> &usedNames,
                  QString *error)
{
    return bundleAt(widgets, baseFolder, assetsFolder, usedNames, error, 0);
}

} // namespace tmsl::exporting
