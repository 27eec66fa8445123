// A clipboard document's templates and widgets merged into a project's template library, as a
// paste does: nothing may crash, and every pasted template the library gains passes the template
// check.
#include "core/document/project.h"
#include "core/encoder/frame_template_rules.h"
#include "designer/frames/template_merge.h"
#include "fuzz/fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QJsonObject document = QJsonDocument::fromJson(bytes).object();
    const QJsonObject library = document.value(QLatin1String("library")).toObject();
    Project pasted;
    pasted.widgets = document.value(QLatin1String("widgets")).toArray();
    pasted.frameTemplates = document.value(QLatin1String("frameTemplates")).toObject();
    pasted.serial = document.value(QLatin1String("serial")).toObject();

    QJsonObject merged = library;
    const QHash<QString, QString> idMap = mergeFrameTemplateLibrary(merged, pasted.frameTemplates);
    for (auto it = merged.constBegin(); it != merged.constEnd(); ++it) {
        if (library.contains(it.key()) && library.value(it.key()) == *it)
            continue;
        QJsonObject single;
        single.insert(QStringLiteral("t"), *it);
        check(FrameTemplates::problem(single).isEmpty());
    }
    for (auto it = idMap.constBegin(); it != idMap.constEnd(); ++it)
        check(merged.contains(it.value()));
    importClipboardFrameTemplates(pasted, library);
    return 0;
}
