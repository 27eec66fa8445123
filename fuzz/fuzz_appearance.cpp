// The appearance file beside an exported application, as a user or another program may have left
// it: it is applied only when it holds a non-empty JSON object, a theme or colour it does not name
// leaves the kit's one, and what the export writes back from the result reads back the same.
#include "widgets/appearance.h"

#include "kit/theme.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "fuzz_check.h"
#include "fuzz_widget_application.h"

#include <cstdint>

using namespace tmsl;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536)
        return 0;
    ensureWidgetApplication();
    static QTemporaryDir folder;
    check(folder.isValid());
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    {
        QFile file(QDir(folder.path()).filePath(kAppearanceFile));
        check(file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size());
    }

    LumoraQt::ThemeManager *manager = LumoraQt::ThemeManager::instance();
    manager->setTheme(LumoraQt::Theme::Light);
    manager->setAccentColor(QColor(0x00, 0x9f, 0xaa));
    const QJsonObject object = QJsonDocument::fromJson(bytes).object();
    check(applyAppearance(folder.path()) == !object.isEmpty());
    const std::optional<LumoraQt::Theme> named =
        LumoraQt::themeFromText(object.value(QLatin1String("ThemeMode")).toString());
    check(manager->theme() == named.value_or(LumoraQt::Theme::Light));
    const QColor given = QColor::fromString(object.value(QLatin1String("ThemeColor")).toString());
    check(manager->accentColor() == (given.isValid() ? given : QColor(0x00, 0x9f, 0xaa)));
    const QString language = appearanceLanguage(folder.path());
    check(language == object.value(QLatin1String("Language")).toString());

    // The export writes what is in effect; the application reads the same back.
    const LumoraQt::Theme theme = manager->theme();
    const QColor accent = manager->accentColor();
    check(writeAppearance(folder.path(), theme, accent, language));
    manager->setTheme(theme == LumoraQt::Theme::Dark ? LumoraQt::Theme::Light : LumoraQt::Theme::Dark);
    check(applyAppearance(folder.path()));
    check(manager->theme() == theme);
    check(manager->accentColor().name(QColor::HexRgb) == accent.name(QColor::HexRgb));
    check(appearanceLanguage(folder.path()) == language);
    return 0;
}
