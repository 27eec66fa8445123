#pragma once
// The appearance file an exported application carries: theme mode, accent colour and language.
#include "core/text/word.h"

#include "kit/theme.h"

#include <QColor>
#include <QString>

namespace tmsl {

inline constexpr Word kAppearanceFile = u"appearance.json";

// Writes folder/appearance.json atomically; on failure the previous file stays and error reads
// "无法写入 %1" with the path.
bool writeAppearance(const QString &folder, LumoraQt::Theme theme, const QColor &accent, const QString &language,
                     QString *error = nullptr);
// Hands the file's theme mode and accent colour to the kit; false (and nothing changed) when the
// file is missing, malformed or an empty object.
bool applyAppearance(const QString &folder);
// The file's "Language" text; empty when absent or unreadable.
QString appearanceLanguage(const QString &folder);

} // namespace tmsl
