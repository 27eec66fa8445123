// A widget tree as a project file holds it, read into canvas items with live widgets: whatever the
// bytes, loading never fails badly, and what the canvas writes loads back to the same node.
#include "designer/canvas/canvas_item.h"

#include <QJsonDocument>

#include "fuzz_check.h"
#include "fuzz_widget_application.h"

#include <cstdint>
#include <memory>

namespace {

// Each node builds a live widget; 16 KiB holds a few hundred nodes and keeps one run short.
constexpr size_t canvasInputLimit = 16 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureWidgetApplication();
    if (size > canvasInputLimit)
        return 0;
    const QJsonObject node =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size)))
            .object();
    QStringList skipped;
    std::unique_ptr<tmsl::CanvasItem> item(tmsl::CanvasItem::fromJson(node, QString(), &skipped));
    if (!item)
        return 0;
    const QJsonObject written = item->toJson();
    QStringList skippedAgain;
    std::unique_ptr<tmsl::CanvasItem> again(tmsl::CanvasItem::fromJson(written, QString(), &skippedAgain));
    check(again != nullptr);
    check(skippedAgain.isEmpty());
    check(again->toJson() == written);
    return 0;
}
