// The kit settings file as it may be found on disk: whatever it holds, loading keeps every
// setting legal, and what is saved then loads back the same.
#include "kit/config.h"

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
    // In memory: a file save per input syncs to disk and would hold the fuzzer to a few inputs a
    // second. The file path around it has its own tests.
    LumoraQt::LumoraConfig *config = LumoraQt::LumoraConfig::instance();
    config->reset();
    if (!config->loadData(QByteArray(reinterpret_cast<const char *>(data), qsizetype(size))))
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
    const QByteArray saved = config->saveData();
    config->reset();
    check(config->loadData(saved));
    check(config->themeMode() == mode && config->themeColor().rgb() == color);
    check(config->fontFamilies() == families && config->localeName() == locale);
    check(config->dpiScale() == scale && config->downloadFolder() == folder);
    check(config->acrylicBlurRadius() == blur && config->isAutoUpdateEnabled() == update);
    return 0;
}
