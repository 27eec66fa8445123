// A project's widgets array loaded into the design scene: whatever the bytes, a load either takes the
// whole tree or leaves the previous content untouched, and a saved tree loads back to the same array.
#include "designer/canvas/design_scene.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "fuzz_check.h"
#include "fuzz_widget_application.h"

#include <cstdint>

namespace {

// Every node builds a live widget; 16 KiB keeps one run short.
constexpr size_t designSceneInputLimit = 16 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    ensureWidgetApplication();
    if (size > designSceneInputLimit)
        return 0;
    const QJsonArray widgets =
        QJsonDocument::fromJson(QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size))).array();

    tmsl::DesignScene scene;
    const QJsonArray previous{QJsonObject{{"id", "keep"}, {"type", "Label"}}};
    check(scene.loadWidgets(previous));
    const QJsonArray kept = scene.widgetsJson();
    QString error;
    if (!scene.loadWidgets(widgets, &error)) {
        check(!error.isEmpty());
        check(scene.widgetsJson() == kept);
        return 0;
    }
    const QJsonArray written = scene.widgetsJson();
    check(written.size() == widgets.size());
    tmsl::DesignScene again;
    check(again.loadWidgets(written));
    check(again.widgetsJson() == written);
    return 0;
}
