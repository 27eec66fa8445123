// A drag payload dropped on the data page's tree, as another program may offer it under the page's
// own types: anything but a JSON array reads as nothing, an array gives one text per entry (a
// non-text an empty one), and the names the page itself drags come back as they went.
#include "designer/data/data_points_page.h"

#include "fuzz_check.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList texts = dataPageDragPayload(bytes);
    const QJsonDocument document = QJsonDocument::fromJson(bytes);
    if (!document.isArray()) {
        check(texts.isEmpty());
    } else {
        const QJsonArray array = document.array();
        check(texts.size() == array.size());
        for (qsizetype i = 0; i < array.size(); ++i)
            check(texts.at(i) == (array.at(i).isString() ? array.at(i).toString() : QString()));
    }
    // What the page drags: the texts as a compact JSON array.
    const QByteArray dragged = QJsonDocument(QJsonArray::fromStringList(texts)).toJson(QJsonDocument::Compact);
    check(dataPageDragPayload(dragged) == texts);
    // Any text, whatever its characters, survives the trip as a name.
    const QStringList name{QString::fromUtf8(bytes)};
    check(dataPageDragPayload(QJsonDocument(QJsonArray::fromStringList(name)).toJson(QJsonDocument::Compact)) == name);
    return 0;
}
