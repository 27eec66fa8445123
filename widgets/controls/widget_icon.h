// The designer's icon for a widget type or a side panel, by icon name.
#pragma once

#include <QIcon>
#include <QString>

namespace tmsl {

// One of the program's own icons (":/tamsel/widget_icons/<Base>_black.svg" in the light theme,
// "…_white.svg" in the dark one), else the kit icon of that name, else the kit's "application"
// icon. Names match case-sensitively. Every icon follows the kit theme at paint time; each call
// makes a new icon. The own icons live in tmsl_widget_icons, which the caller must link.
QIcon widgetIcon(const QString &name);

} // namespace tmsl
