#pragma once

// The studio's one way to tell the user something: a closable kit info bar in the top-right corner
// of a window, used by the main window, the preview, the export and the update.

#include <QString>

class QWidget;

namespace tmsl {

// Shows a horizontal, closable bar with the title and content inside parent, top right, for
// durationMs (0 or less means 2000 ms), then it closes and deletes itself. The type is compared
// byte for byte with the notification levels "成功", "警告" and "错误" (success, warning and error
// bars); any other text, "信息" included, shows an information bar. A null parent shows nothing.
void showInfoBar(QWidget *parent, const QString &title, const QString &content, const QString &type, int durationMs);

} // namespace tmsl
