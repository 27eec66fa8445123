#pragma once

// The files a project's widgets refer to (images, DBC files, Modbus point maps): which properties
// hold them, the check before an export writes anything, and the copy into the exported
// application's "assets" folder. Used by the export sequence (export_service.cpp) and its tests.
// The caller's project and the files on disk are never changed.

#include <QJsonArray>
#include <QJsonObject>
#include <QSet>
#include <QString>

#include <functional>
#include <span>

namespace tmsl::exporting {

// One kind of file reference: the widget type that carries it, the property that holds the path,
// the messages (untranslated source texts, "%1" the path) and optionally an array property whose
// objects each hold their own path under the same key.
struct BundledAssetKind {
    const char16_t *widgetType;
    const char16_t *propertyKey;
    const char *unreadableMessage;
    const char *copyFailedMessage;
    const char16_t *nestedArrayKey; // null for none
};

// The kinds in the order they are walked within one widget.
std::span<const BundledAssetKind> bundledAssetKinds();

// True when path names a regular file (or a link to one) that opens for reading; otherwise the
// kind's unreadable message with the path in native separators.
bool readableAsset(const QString &path, const BundledAssetKind &kind, QString *error = nullptr);

// Calls visit for every non-empty asset path of one widget (its own path first, then those of the
// nested array in order) and stores a path the callback changed back into the widget. Stops with
// false as soon as visit does.
using AssetPathVisitor = std::function<bool(QString &path, const BundledAssetKind &kind)>;
bool mapAssetPaths(QJsonObject &widget, const AssetPathVisitor &visit);

// A relative path joined to the base folder, an absolute one as it is; cleaned either way.
QString resolvedAssetPath(const QString &path, const QString &baseFolder);
// Whether a reference leaves the project folder: an absolute path (wherever it points) or a
// relative one that climbs out of baseFolder. Such files are only bundled with the user's word.
bool outsideProjectFolder(const QString &path, const QString &baseFolder);

// Checks that every asset of the tree, children included, is readable; the first failure's message
// otherwise. Changes nothing.
bool validateAssets(const QJsonArray &widgets, const QString &baseFolder, QString *error = nullptr);

// A file name for the file at path that is not yet in usedNames, which it is then added to: the
// file's own name, else "<base>_<n><suffix>" with the smallest free n from 1. ".mbmap.json" in
// any case counts as one suffix and keeps its spelling. Names compare case-sensitively.
QString assetName(const QString &path, QSet<QString> &usedNames);

// Copies every asset of the tree, depth first in walk order, into assetsFolder under a unique name
// (one copy per reference) and rewrites its path in widgets to "assets/<name>". Stops at the first
// unreadable file (the kind's unreadable message) or failed copy (its copy message, with the
// source path); files copied before stay where they are.
bool bundleAssets(QJsonArray &widgets, const QString &baseFolder, const QString &assetsFolder, QSet<QString> &usedNames,
                  QString *error = nullptr);

} // namespace tmsl::exporting
