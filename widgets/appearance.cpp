/*
 * Keeps theme mode, accent colour and language as a small JSON object in a given folder. Both
 * readers go through one helper that turns a missing, oversized or malformed file into an empty
 * object, so callers cannot tell these cases apart. Applying pushes mode and colour into the
 * shared theme manager; the language is just returned as text, for the caller to act on.
 */
#include "widgets/appearance.h"

#include "core/io/save_file.h"
#include "core/text/translation.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

namespace tmsl {

namespace {

// The file is a few hundred bytes; anything far larger is not ours.
constexpr qint64 kMaxAppearanceBytes = 1 << 20;

QString appearancePath(const QString &folder)
{
    return QDir(folder).filePath(kAppearanceFile);
}

QJsonObject readAppearance(const QString &folder)
{
    QFile file(appearancePath(folder));
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMaxAppearanceBytes)
        return {};
    // A parse error and a root that is not an object both give an empty object here.
    return QJsonDocument::fromJson(file.read(kMaxAppearanceBytes)).object();
}

} // namespace

bool writeAppearance(const QString &folder, LumoraQt::Theme theme, const QColor &accent, const QString &language,
                     QString *error)
{
    const QString path = appearancePath(folder);
    // HexRgb drops the alpha channel: a half transparent red is stored as #ff0000.
    const QJsonObject object{{QStringLiteral("ThemeMode"), LumoraQt::themeText(theme)},
                             {QStringLiteral("ThemeColor"), accent.name(QColor::HexRgb)},
                             {QStringLiteral("Language"), language}};
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !writeSaveFile(file, QJsonDocument(object).toJson(QJsonDocument::Indented))) {
        if (error)
            *error = translated("无法写入 %1").arg(QDir::toNativeSeparators(path));
        return false;
    }
    return true;
}

bool applyAppearance(const QString &folder)
{
    const QJsonObject object = readAppearance(folder);
    if (object.isEmpty())
        return false;
    LumoraQt::ThemeManager *manager = LumoraQt::ThemeManager::instance();
    const QString mode = object.value(QLatin1String("ThemeMode")).toString();
    // Mode and colour are applied independently: an unknown mode text or an invalid colour leaves
    // that setting alone, and the result is still true.
    if (const std::optional<LumoraQt::Theme> theme = LumoraQt::themeFromText(mode))
        manager->setTheme(*theme);
    const QColor color = QColor::fromString(object.value(QLatin1String("ThemeColor")).toString());
    if (color.isValid())
        manager->setAccentColor(color);
    return true;
}

QString appearanceLanguage(const QString &folder)
{
    return readAppearance(folder).value(QLatin1String("Language")).toString();
}

} // namespace tmsl
