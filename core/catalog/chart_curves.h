#pragma once

// The per-curve bindings of real-time charts and digital timing charts, stored as flat
// "_curve_%1_<suffix>" members of the chart's properties.

#include <QJsonObject>
#include <QJsonValue>
#include <QLatin1StringView>
#include <QString>

namespace tmsl {

// The binding object of curve (counted from 0), ready for BindingEntry::fromWidget: every curve
// member that is set copied as stored, the curve defaults for the rest ("float32" HEX fields, an
// 8-bit Intel unsigned CAN field, mode "未绑定" for a timing chart fed channel by channel). The
// index is not checked against the curve count.
QJsonObject chartCurveBinding(const QJsonObject &properties, int curve);

// chartCurveBinding(properties, curve).value(bindingKey), without building the other members:
// undefined for a key the binding does not hold.
QJsonValue chartCurveMember(const QJsonObject &properties, int curve, QLatin1StringView bindingKey);

// The display name of curve: its stored name, else for a channel-fed timing chart the data point
// or CAN signal it reads, else "曲线%1" or "通道 %1" counted from 1 (translated).
QString chartCurveName(const QJsonObject &properties, int curve);

} // namespace tmsl
