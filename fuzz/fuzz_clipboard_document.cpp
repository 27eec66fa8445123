// Text pasted onto the design canvas: read as a clipboard document, then run through the steps a
// paste takes with it (tables imported, paths rebased, templates pinned).
#include "core/document/project.h"
#include "designer/commands/clipboard_document.h"
#include "fuzz/fuzz_check.h"

#include <QJsonArray>

#include <cstdint>

using namespace tmsl;

namespace {

// Every node's "id" at any depth, in walk order; arrays that are not widgets count as nothing.
void collectIds(const QJsonArray &widgets, QStringList &ids, int depth = 0)
{
    if (depth > 70)
        return;
    for (const QJsonValue &value : widgets) {
        ids.append(value.toObject().value(QLatin1String("id")).toString());
        collectIds(value.toObject().value(QLatin1String("children")).toArray(), ids, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QJsonObject> strict = clipboardDocument(bytes, false);
    const std::optional<QJsonObject> document = clipboardDocument(bytes, true);
    // Text accepts everything the widget data does, and the same.
    check(!strict || (document && *strict == *document));
    if (!document)
        return 0;
    for (const QString &key : document->keys())
        check(key == QLatin1String(kClipboardVersion) || key == QLatin1String(kClipboardWidgets)
              || key == QLatin1String(kClipboardAssetBaseDir) || key == QLatin1String(kClipboardFrameTemplates)
              || key == QLatin1String(kClipboardEnumTables));
    check(document->value(QLatin1String(kClipboardWidgets)).isArray());
    check(document->contains(QLatin1String(kClipboardVersion)));

    const QJsonArray widgets = document->value(QLatin1String(kClipboardWidgets)).toArray();
    QStringList ids;
    collectIds(widgets, ids);

    const QJsonObject tables = document->value(QLatin1String(kClipboardEnumTables)).toObject();
    const QJsonObject carried = referencedEnums(tables, widgets);
    for (const QString &name : carried.keys())
        check(tables.value(name) == carried.value(name));

    const QJsonObject library = document->value(QLatin1String(kClipboardFrameTemplates)).toObject();
    const QJsonObject templates = referencedFrameTemplates(library, widgets);
    for (const QString &id : templates.keys())
        check(library.value(id) == templates.value(id));

    // Each step keeps the tree's shape: the same nodes, in the same order.
    QJsonObject target{{QStringLiteral("Mode"), QStringLiteral("1=a")}};
    const QJsonObject targetBefore = target;
    QJsonArray pasted = importEnumReferences(widgets, tables, target);
    check(pasted.size() == widgets.size());
    for (const QString &name : targetBefore.keys())
        check(target.value(name) == targetBefore.value(name));
    pasted = rebasedAssets(pasted, QDir(QStringLiteral("/p/a")), QDir(QStringLiteral("/p/b")));
    check(pasted.size() == widgets.size());
    Project project;
    project.serial.insert(QStringLiteral("receiveFrameTemplateId"), QStringLiteral("T1"));
    pasted = copyTemplateReferences(project, pasted);
    check(pasted.size() == widgets.size());
    QStringList pastedIds;
    collectIds(pasted, pastedIds);
    check(pastedIds == ids);
    return 0;
}
