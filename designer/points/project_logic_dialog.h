#pragma once

// Small dialogs and conversions shared by the point, alarm and rule editors.

#include <QJsonValue>
#include <QString>
#include <QStringList>
#include <QVariant>

class QWidget;

namespace tmsl {

// Typed text as a JSON scalar: trimmed "True"/"False" (exact case) as booleans, then a single JSON
// number, boolean or string (a plain integer that fits 64 bits stays an integer), else the text
// itself, untrimmed. Never fails. QJsonValue keeps whole reals (30.0, 3e1) as integers, so callers
// that show or evaluate the value take scalarVariant instead.
QJsonValue scalarValue(const QString &text);
// The same value as a variant: bool, qint64, double or QString, whole reals staying doubles.
QVariant scalarVariant(const QString &text);

// Asks for a point, a comparison and a numeric or boolean threshold and returns the condition, for
// example T["temp"] > 30; a null string when cancelled.
QString editThresholdCondition(const QStringList &points, QWidget *parent);

} // namespace tmsl
