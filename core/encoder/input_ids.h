#pragma once

// The ids by which a command input names where its value comes from: "@point:<name>" for a data
// point, "@widget:<id>" for a widget whose id could be mistaken for a prefixed one, a plain widget
// id otherwise, and the legacy "@data:<name>" of older projects.

#include <QString>
#include <QStringView>

namespace tmsl {

bool isLegacyPointInput(QStringView inputId);
// The point name of a "@point:" or legacy "@data:" input id; empty for any other id.
QString pointNameForInput(const QString &inputId);
// The widget id of an input id ("@widget:" removed when present).
QString widgetIdForInput(const QString &inputId);
QString pointInputId(const QString &pointName);
QString widgetInputId(const QString &widgetId);

} // namespace tmsl
