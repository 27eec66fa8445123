#pragma once

#include <QJsonObject>
#include <QString>

namespace tmsl {

// The problem of the first bad profile in name order; empty when all are valid.
QString bitProfilesProblem(const QJsonObject &profiles);

// 16 when the named profile's "width" is the number 16, else 8.
int bitProfileWidth(const QJsonObject &profiles, const QString &name);

// {"width", "bits"} with exactly width bits, each with a "name" ("B%1" by default) and a valid
// "color" ("#228866" by default).
QJsonObject effectiveBitProfile(const QJsonObject &profiles, const QString &name);

} // namespace tmsl
