#pragma once

#include "core/text/vocabulary.h"

#include <QJsonObject>

namespace tmsl::ManualCommand {

// Whether a send card frames its HEX sends: a non-empty "txFrame" object, else a non-blank
// "frameHeader" or "frameTail".
inline bool hasFraming(const QJsonObject &properties)
{
    const QJsonValue frame = properties.value(QLatin1String("txFrame"));
    if (frame.isObject() && !frame.toObject().isEmpty())
        return true;
    return !properties.value(QLatin1String("frameHeader")).toString().trimmed().isEmpty()
        || !properties.value(QLatin1String("frameTail")).toString().trimmed().isEmpty();
}

} // namespace tmsl::ManualCommand
