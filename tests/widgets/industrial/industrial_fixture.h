#pragma once

// Industrial widgets built by the widget factory for the tests of their rendering and behaviour.

#include "widgets/industrial/industrial_widget.h"
#include "widgets/widget_factory.h"

#include <QJsonObject>
#include <QString>

#include <memory>

namespace tmsl::test {

// A 180 x 110 widget of the type with its defaults and the given properties over them, set
// straight on the widget, so values the property form would clamp reach it as they are; null when
// the type is no industrial widget.
inline std::unique_ptr<IndustrialWidget> buildIndustrial(const QString &type, const QJsonObject &properties = {})
{
    HmiWidget *built = buildHmiWidget(type, {}, nullptr, {});
    auto *widget = dynamic_cast<IndustrialWidget *>(built);
    if (!widget) {
        delete built;
        return {};
    }
    if (!properties.isEmpty()) {
        QJsonObject merged = widget->properties();
        for (auto it = properties.begin(); it != properties.end(); ++it)
            merged.insert(it.key(), it.value());
        widget->setProperties(merged);
    }
    widget->resize(180, 110);
    return std::unique_ptr<IndustrialWidget>(widget);
}

} // namespace tmsl::test
