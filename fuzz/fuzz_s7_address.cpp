// S7 addresses, type names and write values as users type them: address, type and value
// separated by line feeds. Input that starts with "[" is a widget tree from a project file.
#include "core/document/s7_widgets.h"
#include "core/s7/s7_address.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 0 && data[0] == '[') {
        const QJsonArray widgets
            = QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))).array();
        QString error;
        if (!S7::validateWidgets(widgets, &error) && error.isEmpty())
            __builtin_trap();
        S7::validateWidgets(widgets, &error, DocumentScope::Pasted);
        S7::usesS7(widgets);
        for (const QJsonValue &widget : widgets) {
            S7::config(widget.toObject().value(QLatin1String("properties")).toObject());
            if (const std::optional<S7::Point> point = S7::point(widget.toObject().value(QLatin1String("s7")).toObject())) {
                if (S7::point(S7::pointJson(*point)) != point)
                    __builtin_trap();
            }
        }
        return 0;
    }
    const QStringList parts = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size)).split(QLatin1Char('\n'));
    S7::Address address;
    if (S7::parseAddress(parts.value(0), &address)) {
        // The canonical text reads back to the same address.
        S7::Address again;
        if (!S7::parseAddress(address.text, &again) || !(again == address))
            __builtin_trap();
        if (address.byteOffset + address.width > 2097152)
            __builtin_trap();
    }
    S7::DataType type;
    S7::parseDataType(parts.value(1), &type);
    QByteArray bytes;
    if (S7::encodeValue(QVariant(parts.value(2)), type, &bytes)) {
        if (bytes.size() != type.size)
            __builtin_trap();
        if (!S7::decodeValue(bytes.constData(), bytes.size(), type, 0).isValid())
            __builtin_trap();
    }
    return 0;
}
