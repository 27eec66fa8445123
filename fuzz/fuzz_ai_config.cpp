// The AI provider settings as an earlier version, another program or a damaged disk may have left
// them in the settings file: loading never fails, names a listed provider (or "custom"), moves the
// flat keys of the earlier version away and a plain API key into the credential store while the
// store works, loads the same again, and what is saved loads back as saved. The first input byte
// sets whether the store works and whether it holds a key already; the rest is the file.
#include "designer/ai/ai_config.h"
#include "designer/ai/secret_store.h"

#include "fuzz_settings_file.h"

#include <QSettings>

#include <cstdint>
#include <memory>

using namespace tmsl;

namespace {

bool same(const AiConfig &a, const AiConfig &b)
{
    return a.provider == b.provider && a.baseUrl == b.baseUrl && a.apiKey == b.apiKey && a.model == b.model;
}

QString storedProvider()
{
    const QString id = QSettings().value(QStringLiteral("ai/provider"), QStringLiteral("deepseek")).toString();
    return id.isEmpty() ? QStringLiteral("custom") : id;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0 || size > 16384)
        return 0;
    ensureApplication();
    useTemporarySettings(QStringLiteral("fuzz"));
    // A fresh store per input: the one installed before is handed back and dropped.
    auto fresh = std::make_unique<MemorySecretStore>();
    MemorySecretStore *store = fresh.get();
    installSecretStore(std::move(fresh));
    const bool working = (data[0] & 1) == 0;
    if (data[0] & 2)
        store->write(QStringLiteral("deepseek"), QStringLiteral("kept-key"));
    if (!working)
        store->setRefusal(QStringLiteral("store down"));

    writeSettingsFile(reinterpret_cast<const char *>(data) + 1, qint64(size) - 1);

    const AiConfig quiet = AiConfig::load(AiConfig::WithoutKey);
    check(quiet.apiKey.isEmpty());
    check(AiConfig::providerIds().contains(quiet.provider));

    const AiConfig first = AiConfig::load(AiConfig::WithKey);
    check(AiConfig::providerIds().contains(first.provider));
    check(first.provider == quiet.provider && first.baseUrl == quiet.baseUrl && first.model == quiet.model);
    {
        QSettings settings;
        check(!settings.contains(QStringLiteral("ai/baseUrl")) && !settings.contains(QStringLiteral("ai/model")));
        if (working) {
            // No key stays in plain text once the store has taken it.
            check(!settings.contains(QStringLiteral("ai/apiKey")));
            check(!settings.contains(QStringLiteral("ai/%1/apiKey").arg(storedProvider())));
        }
    }
    check(same(AiConfig::load(AiConfig::WithKey), first));
    if (!working)
        return 0;

    QString error;
    check(AiConfig::save(first, &error));
    const AiConfig saved = AiConfig::load(AiConfig::WithKey);
    check(saved.provider == first.provider && saved.apiKey == first.apiKey);
    check(saved.baseUrl == first.baseUrl.trimmed() && saved.model == first.model.trimmed());
    return 0;
}
