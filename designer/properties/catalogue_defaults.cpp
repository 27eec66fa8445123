#include "designer/properties/catalogue_defaults.h"

#include "core/catalog/widget_meta.h"
#include "core/encoder/command_encoder.h"

namespace tmsl {

QJsonValue catalogueDefault(QStringView type, QStringView key)
{
    if (const WidgetMeta *meta = WidgetRegistry::instance().find(type)) {
        if (const PropDef *definition = meta->prop(key))
            return definition->defaultValue;
    }
    return QJsonValue(QJsonValue::Null);
}

QString propertyTextOrDefault(const QJsonObject &properties, QStringView type, const QString &key)
{
    return CommandEncoder::prop(properties, key, catalogueDefault(type, key).toVariant().toString());
}

} // namespace tmsl
