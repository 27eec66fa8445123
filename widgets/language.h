#pragma once

#include <QString>

class QCoreApplication;

namespace tmsl {

// Applies the language setting at start-up; for Chinese also installs the widget kit's own
// Chinese texts. Returns the language in effect, "zh_CN" or "en_US".
QString installLanguage(QCoreApplication *app, const QString &setting);

} // namespace tmsl
