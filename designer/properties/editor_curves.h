#pragma once
// Which chart curve the property form edits, and where a curve row's value lives in the curve's
// stored members.
#include <QHash>
#include <QString>

namespace tmsl {

class CanvasItem;

// Form key of a curve row -> member name inside "_curve_<i>_"; a key missing here is no curve key.
const QHash<QString, QString> &curveFields();
// The item's "currentCurve" (default 0) clamped to the chart's curves.
int editorCurve(const CanvasItem *item);
// The text of a curve in the form's curve chooser.
QString editorCurveChoice(const CanvasItem *item, int curve);

} // namespace tmsl
