// The kit settings file as it may be found on disk: whatever it holds, loading keeps every
// setting legal, and what is saved then loads back the same.
#include "kit/config.h"

#include <QFile>
#include <QTemporaryDir>

#include "fuzz_check.h"

#include <cstdint>

namespace {

void checkLegal(const LumoraQt::LumoraConfig *config)
{
    static const QStringList scales = {QStringLiteral("Auto"), QStringLiteral("1"), QStringLiteral("1.25"),
                                       QStringLiteral("1.5"), QStringLiteral("1.75"), QStringLiteral("2")};
    check(config->themeColor().isValid());
    check(scales.contains(config->dpiScale()));
    check(!config->localeName().isEmpty());
    check(!config->downloadFolder().isEmpty());
    check(config->acrylicBlurRadius() >= 0 && config->acrylicBlurRadius() <= 40);
    check(!config->isMicaEnabled());
    check(!config->fontFamilies().isEmpty());
    for (const QString &family : config->fontFamilies())
        check(!family.isEmpty() && family == family.trimmed());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        return 0;
    const QString input = dir.filePath(QStringLiteral("input.json"));
    const QString copy = dir.filePath(QStringLiteral("copy.json"));
    {
        QFile file(input);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            return 0;
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }
    LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();
    config->reset();
    if (!config->load(input))
        return 0;
    checkLegal(config);

    const auto mode = config->themeMode();
    const QRgb color = config->themeColor().rgb();
    const QList<QString> families = config->fontFamilies();
    const QString locale = config->localeName();
    const QString scale = config->dpiScale();
    const QString folder = config->downloadFolder();
    const int blur = config->acrylicBlurRadius();
    const bool update = config->isAutoUpdateEnabled();
    check(config->save(copy));
    config->reset();
    check(config->load(copy));
    check(config->themeMode() == mode && config->themeColor().rgb() == color);
    check(config->fontFamilies() == families && config->localeName() == locale);
    check(config->dpiScale() == scale && config->downloadFolder() == folder);
    check(config->acrylicBlurRadius() == blur && config->isAutoUpdateEnabled() == update);
    return 0;
}
