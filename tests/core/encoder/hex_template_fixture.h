#pragma once

// HEX frame templates as a project stores them, for the tests of the encoder and the template rules.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

namespace tmsl::test {

// One row of a template's "fields": name, byte offset, size and type, and the byte order only
// when it is little-endian.
inline QJsonArray templateField(const QString &name, int offset, int size, const QString &type, bool littleEndian = false)
{
    QJsonArray item{name, offset, size, type};
    if (littleEndian)
        item.append("小端(LE)");
    return item;
}

// A template of the HEX parser with the given parser configuration.
inline QJsonObject hexTemplate(const QString &name, const QJsonObject &config)
{
    return QJsonObject{{"name", name}, {"parser", "hex"}, {"parserConfig", config}};
}

} // namespace tmsl::test
