// Typed text read as a scalar, as the threshold dialog and the expression trial read it: nothing may
// crash, only booleans, numbers and texts come back, a text that is not a JSON string comes back
// unchanged, and a boolean or number written back as display text reads as the same value.
#include "core/text/display_string.h"
#include "designer/points/project_logic_dialog.h"
#include "fuzz/fuzz_check.h"

#include <QJsonValue>
#include <QString>
#include <QVariant>

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QVariant value = scalarVariant(text);
    const int type = value.typeId();
    check(type == QMetaType::Bool || type == QMetaType::LongLong || type == QMetaType::Double
          || type == QMetaType::QString);
    check(scalarValue(text) == QJsonValue::fromVariant(value));
    if (type == QMetaType::QString && !text.trimmed().startsWith(u'"'))
        check(value.toString() == text);
    if (type != QMetaType::QString) {
        const QVariant again = scalarVariant(displayString(value));
        check(again.typeId() == type);
        check(again == value);
    }
    return 0;
}
