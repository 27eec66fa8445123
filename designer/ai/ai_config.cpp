#include "designer/ai/ai_config.h"

#include "core/text/translation.h"
#include "designer/ai/secret_store.h"

#include <QDir>
#include <QHostAddress>
#include <QSettings>

#include <array>

namespace tmsl {

namespace {

const QString ProviderKey = QStringLiteral("ai/provider");
constexpr char kAiDefaultProvider[] = "deepseek";
constexpr char kAiCustomProvider[] = "custom";

struct AiProviderRow {
    const char *id;
    const char *label;
    bool translatedLabel;
    const char *presetBaseUrl;
    bool requiresApiKey;
    // Up to nine suggestions, the rest null.
    std::array<const char *, 10> models;
};

// The hosts come from the build (cmake/DesignerAi.cmake); the paths belong to each vendor's
// OpenAI-compatible API.
const std::array<AiProviderRow, 11> &aiProviderRows()
{
    static const std::array<AiProviderRow, 11> rows{{
        {"deepseek", "DeepSeek", false, "https://" TMSL_AI_HOST_DEEPSEEK "/v1", true,
         {"deepseek-v4-pro", "deepseek-v4-flash", "deepseek-flash", "deepseek-chat", "deepseek-reasoner"}},
        {"qwen", "通义千问 (DashScope)", true, "https://" TMSL_AI_HOST_QWEN "/compatible-mode/v1", true,
         {"qwen4-max", "qwen3.8-max", "qwen3.8-flash", "qwen3.7-plus", "qwen3-coder-plus", "qwen-plus", "qwen-max"}},
        {"siliconflow", "硅基流动 (SiliconFlow)", true, "https://" TMSL_AI_HOST_SILICONFLOW "/v1", true,
         {"deepseek-ai/DeepSeek-V4-Pro", "deepseek-ai/DeepSeek-V4-Flash", "Qwen/Qwen4-Max", "Qwen/Qwen3.8-Max",
          "zai-org/GLM-5.4", "zai-org/GLM-5.3-Flash"}},
        {"zhipu", "智谱清言 (GLM)", true, "https://" TMSL_AI_HOST_ZHIPU "/api/paas/v4", true,
         {"glm-5.4", "glm-5.3", "glm-5.3-flash", "glm-5-plus", "glm-4.5"}},
        {"moonshot", "月之暗面 (Kimi)", true, "https://" TMSL_AI_HOST_MOONSHOT "/v1", true,
         {"kimi-k2.5", "kimi-k2-thinking", "kimi-k2-0711-preview", "kimi-latest"}},
        {"doubao", "火山方舟 (豆包)", true, "https://" TMSL_AI_HOST_DOUBAO "/api/v3", true,
         {"doubao-2.0-pro", "doubao-2.0-flash", "doubao-seed-1.8", "deepseek-v4-pro"}},
        {"openai", "OpenAI", false, "https://" TMSL_AI_HOST_OPENAI "/v1", true,
         {"gpt-6.2-astra", "gpt-6.2-sol", "gpt-6.2", "gpt-6.1-terra", "gpt-6-luna", "gpt-6-cyber", "gpt-5.2"}},
        {"gemini", "Google Gemini", false, "https://" TMSL_AI_HOST_GEMINI "/v1beta/openai", true,
         {"gemini-4-argon", "gemini-4-carbon", "gemini-4-neon", "gemini-4-hydrogen", "gemini-3.8-flash",
          "gemini-3.5-pro"}},
        {"ollama", "Ollama (本地离线)", true, "http://127.0.0.1:11434/v1", false,
         {"qwen4:14b", "qwen4:32b", "qwen3.8-coder:14b", "qwen3.8-coder:32b", "deepseek-v4:14b", "deepseek-v4:32b",
          "glm-5.3-flash:9b", "llama4:8b"}},
        {"lmstudio", "LM Studio (本地离线)", true, "http://127.0.0.1:1234/v1", false,
         {"qwen4-14b-instruct", "qwen3.8-coder-14b-instruct", "deepseek-v4-flash", "glm-5.3-flash"}},
        {"custom", "自定义 OpenAI 兼容", true, "", true,
         {"gpt-6.2-astra", "gpt-6.2-sol", "gemini-4-argon", "gemini-4-carbon", "claude-opus-5", "claude-sonnet-5",
          "deepseek-v4-pro", "qwen4-max", "glm-5.4"}},
    }};
    return rows;
}

// Exact, case-sensitive look-up; an unlisted id stands for "custom".
const AiProviderRow &aiProviderRow(const QString &id)
{
    const auto &rows = aiProviderRows();
    for (const AiProviderRow &row : rows) {
        if (id == QLatin1StringView(row.id))
            return row;
    }
    return rows.back();
}

// An empty id would build "ai//baseUrl", which the settings store folds into the legacy key
// "ai/baseUrl" that the migration removes; it is kept under "custom" instead.
QString aiStorageId(const QString &id)
{
    return id.isEmpty() ? QString::fromLatin1(kAiCustomProvider) : id;
}

QString aiProviderKey(const QString &id, const char *name)
{
    return QStringLiteral("ai/%1/%2").arg(id, QLatin1StringView(name));
}

// Trimmed, without trailing slashes; empty for a blank address.
QString aiBaseText(const QString &baseUrl)
{
    QString text = baseUrl.trimmed();
    while (text.endsWith(QLatin1Char('/')))
        text.chop(1);
    return text;
}

bool aiHasVersionPath(const QString &text)
{
    for (const char *suffix : {"/v1", "/v3", "/v4", "/openai"}) {
        if (text.endsWith(QLatin1StringView(suffix), Qt::CaseInsensitive))
            return true;
    }
    return false;
}

const QLatin1StringView kChatTail("/chat/completions");
const QLatin1StringView kModelsTail("/models");

// Takes a plain key left in the settings under plainKey into the store entry of id. The plain key
// is removed only once the store holds a key for the id (the store's own key wins); while the store
// cannot be reached it stays, and the move is tried again next time. Gives the key to use.
QString takePlainKeyIntoStore(QSettings &settings, const QString &id, const QString &plainKey)
{
    SecretStore &store = secretStore();
    QString stored;
    switch (store.read(id, &stored)) {
    case SecretStore::ReadResult::Found:
        settings.remove(plainKey);
        return stored;
    case SecretStore::ReadResult::Missing: {
        const QString plain = settings.value(plainKey).toString();
        if (plain.isEmpty() || store.write(id, plain))
            settings.remove(plainKey);
        return plain;
    }
    case SecretStore::ReadResult::Failed:
        break;
    }
    return settings.value(plainKey).toString();
}

// Moves the flat keys of an earlier version under the current provider; a per-provider value wins.
// The legacy key needs the credential store, so a load without the key leaves it for later.
void migrateLegacyAiSettings(QSettings &settings, AiConfig::KeyRead keyRead)
{
    const QString provider = aiStorageId(settings.value(ProviderKey, QString::fromLatin1(kAiDefaultProvider)).toString());
    for (const char *name : {"baseUrl", "model"}) {
        const QString legacy = QStringLiteral("ai/") + QLatin1StringView(name);
        if (!settings.contains(legacy))
            continue;
        const QString destination = aiProviderKey(provider, name);
        if (!settings.contains(destination))
            settings.setValue(destination, settings.value(legacy));
        settings.remove(legacy);
    }
    const QString legacyKey = QStringLiteral("ai/apiKey");
    if (keyRead == AiConfig::WithKey && settings.contains(legacyKey))
        takePlainKeyIntoStore(settings, provider, legacyKey);
}

// Each operation opens its own handle; a sync writes a temporary file and renames it over the old
// one, never rewriting the file in place.
void prepareAiSettings(QSettings &settings)
{
    settings.setAtomicSyncRequired(true);
}

} // namespace

QStringList AiConfig::providerIds()
{
    QStringList ids;
    for (const AiProviderRow &row : aiProviderRows())
        ids.append(QString::fromLatin1(row.id));
    return ids;
}

QString AiConfig::providerDisplayName(const QString &id)
{
    const AiProviderRow &row = aiProviderRow(id);
    return row.translatedLabel ? translated(row.label) : QString::fromUtf8(row.label);
}

QString AiConfig::presetBaseUrl(const QString &id)
{
    return QString::fromLatin1(aiProviderRow(id).presetBaseUrl);
}

bool AiConfig::requiresApiKey(const QString &id)
{
    return aiProviderRow(id).requiresApiKey;
}

QStringList AiConfig::presetModels(const QString &id)
{
    QStringList models;
    for (const char *model : aiProviderRow(id).models) {
        if (model)
            models.append(QString::fromLatin1(model));
    }
    return models;
}

QString AiConfig::presetModel(const QString &id)
{
    return QString::fromLatin1(aiProviderRow(id).models.front());
}

QUrl AiConfig::chatCompletionsUrl(const QString &baseUrl)
{
    const QString text = aiBaseText(baseUrl);
    if (text.isEmpty())
        return {};
    if (text.endsWith(kChatTail, Qt::CaseInsensitive))
        return QUrl(text, QUrl::TolerantMode);
    if (aiHasVersionPath(text))
        return QUrl(text + kChatTail, QUrl::TolerantMode);
    return QUrl(text + QLatin1StringView("/v1") + kChatTail, QUrl::TolerantMode);
}

QUrl AiConfig::modelsUrl(const QString &baseUrl)
{
    const QString text = aiBaseText(baseUrl);
    if (text.isEmpty())
        return {};
    if (text.endsWith(kChatTail, Qt::CaseInsensitive))
        return QUrl(text.chopped(kChatTail.size()) + kModelsTail, QUrl::TolerantMode);
    if (text.endsWith(kModelsTail, Qt::CaseInsensitive))
        return QUrl(text, QUrl::TolerantMode);
    if (aiHasVersionPath(text))
        return QUrl(text + kModelsTail, QUrl::TolerantMode);
    return QUrl(text + QLatin1StringView("/v1") + kModelsTail, QUrl::TolerantMode);
}

AiConfig AiConfig::loadProvider(const QString &id, KeyRead keyRead)
{
    QSettings settings;
    prepareAiSettings(settings);
    migrateLegacyAiSettings(settings, keyRead);
    const QString storageId = aiStorageId(id);
    AiConfig config;
    config.provider = id;
    const QString baseKey = aiProviderKey(storageId, "baseUrl");
    config.baseUrl = settings.contains(baseKey) ? settings.value(baseKey).toString() : presetBaseUrl(id);
    const QString modelKey = aiProviderKey(storageId, "model");
    config.model = settings.contains(modelKey) ? settings.value(modelKey).toString() : presetModel(id);
    if (keyRead == WithKey)
        config.apiKey = takePlainKeyIntoStore(settings, storageId, aiProviderKey(storageId, "apiKey"));
    settings.sync();
    return config;
}

AiConfig AiConfig::load(KeyRead keyRead)
{
    QString id;
    {
        QSettings settings;
        id = settings.value(ProviderKey, QString::fromLatin1(kAiDefaultProvider)).toString();
    }
    AiConfig config = loadProvider(id, keyRead);
    if (!providerIds().contains(id))
        config.provider = QString::fromLatin1(kAiCustomProvider);
    return config;
}

bool AiConfig::save(const AiConfig &config, QString *error)
{
    QSettings settings;
    prepareAiSettings(settings);
    migrateLegacyAiSettings(settings, WithKey);
    const QString storageId = aiStorageId(config.provider);
    SecretStore &store = secretStore();
    QString reason;
    if (!config.apiKey.isEmpty() && !store.write(storageId, config.apiKey, &reason)) {
        settings.sync();
        if (error)
            *error = translated("无法保存 API 密钥：系统凭据存储不可用（%1）").arg(reason);
        return false;
    }
    // Clearing stores nothing secret: when the store cannot be reached, an old entry stays there,
    // unreadable to loads until the store is back.
    if (config.apiKey.isEmpty())
        store.remove(storageId);
    settings.setValue(ProviderKey, config.provider);
    settings.setValue(aiProviderKey(storageId, "baseUrl"), config.baseUrl.trimmed());
    settings.setValue(aiProviderKey(storageId, "model"), config.model.trimmed());
    settings.remove(aiProviderKey(storageId, "apiKey"));
    settings.sync();
    // A format error only says the file read was damaged; the sync has written it anew.
    if (settings.status() == QSettings::AccessError) {
        if (error)
            *error = translated("无法保存 AI 设置：无法写入 %1").arg(QDir::toNativeSeparators(settings.fileName()));
        return false;
    }
    return true;
}

bool AiConfig::sendsKeyInClear(const AiConfig &config)
{
    if (config.apiKey.trimmed().isEmpty())
        return false;
    const QUrl url = chatCompletionsUrl(config.baseUrl);
    if (!url.isValid() || url.scheme().compare(QLatin1StringView("http"), Qt::CaseInsensitive) != 0)
        return false;
    const QString host = url.host();
    if (host.isEmpty() || host.compare(QLatin1StringView("localhost"), Qt::CaseInsensitive) == 0)
        return false;
    const QHostAddress address(host);
    return address.isNull() || !address.isLoopback();
}

} // namespace tmsl
