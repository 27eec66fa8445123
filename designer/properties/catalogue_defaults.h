#pragma once

// What the widget catalogue gives a property that a stored widget leaves out.

#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringView>

namespace tmsl {

// The catalogue's default of the type's property; null when the type or the key is unknown.
QJsonValue catalogueDefault(QStringView type, QStringView key);

// The property as text, the catalogue default of the type standing in when it is absent or null.
QString propertyTextOrDefault(const QJsonObject &properties, QStringView type, const QString &key);

} // namespace tmsl
