#pragma once

#include <QSet>
#include <QString>

namespace tmsl {

// The base with its first character lower-cased, followed by the smallest counter from 1 that the
// set does not hold: "PushButton" gives pushButton1, then pushButton2. Case-sensitive.
QString freeId(const QString &base, const QSet<QString> &taken);

} // namespace tmsl
