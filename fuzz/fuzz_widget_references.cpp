// Widgets pasted onto the design canvas: given free ids against a small scene, their references
// rewritten and their image paths made absolute, the way a paste treats them.
#include "designer/canvas/widget_references.h"
#include "fuzz/fuzz_check.h"

#include <QJsonDocument>

#include <cstdint>

using namespace tmsl;

namespace {

void allIds(const QJsonArray &widgets, QStringList &ids)
{
    for (const QJsonValue &value : widgets) {
        ids.append(value.toObject().value(QLatin1String("id")).toString());
        allIds(value.toObject().value(QLatin1String("children")).toArray(), ids);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonArray widgets = QJsonDocument::fromJson(bytes).array();
    const QSet<QString> scene{QStringLiteral("label1"), QStringLiteral("serialCard1"), QStringLiteral("a")};
    QSet<QString> reserved = scene;
    collectIds(widgets, reserved);
    WidgetIdMap idMap;
    QSet<QString> kept;
    QJsonArray pasted;
    for (const QJsonValue &value : widgets) {
        if (!value.isObject())
            continue;
        QJsonObject node = withFreeIds(value.toObject(), scene, reserved, idMap, kept);
        node = withAbsoluteImages(node, QStringLiteral("/assets"));
        pasted.append(node);
    }
    for (qsizetype i = 0; i < pasted.size(); ++i)
        pasted[i] = remapWidgetReferences(pasted.at(i).toObject(), idMap);
    // No id twice, none empty, none taken by the scene, none the broadcast word; rewriting keeps ids.
    QStringList ids;
    allIds(pasted, ids);
    const QSet<QString> distinct(ids.cbegin(), ids.cend());
    check(distinct.size() == ids.size());
    for (const QString &id : ids)
        check(!id.isEmpty() && !scene.contains(id) && id != QLatin1String("@all"));
    for (auto it = idMap.cbegin(); it != idMap.cend(); ++it)
        check(distinct.contains(it.value()));
    return 0;
}
