#pragma once

#include "core/can/can_signal.h"

#include <QString>
#include <QStringList>

#include <cstring>

namespace tmsl::test {

// Every field of a signal, doubles by their bits, texts with whether they are null: two readings
// of one definition compare equal exactly when this text does.
inline QString signalFields(const CanSignalDef &signal)
{
    const auto bits = [](double value) {
        quint64 raw = 0;
        std::memcpy(&raw, &value, sizeof raw);
        return QString::number(raw, 16);
    };
    QStringList parts{signal.name, QString::number(signal.startBit), QString::number(signal.length),
                      QString::number(signal.motorola), QString::number(signal.isSigned),
                      QString::number(int(signal.valueType)), bits(signal.factor), bits(signal.offset),
                      bits(signal.minimum), bits(signal.maximum), signal.unit, QString::number(signal.unit.isNull()),
                      signal.startValue ? bits(*signal.startValue) : QString()};
    for (auto it = signal.valueTable.cbegin(); it != signal.valueTable.cend(); ++it)
        parts << QString::number(it.key()) + u'=' + it.value() + u'/' + QString::number(it.value().isNull());
    return parts.join(u'|');
}

} // namespace tmsl::test
