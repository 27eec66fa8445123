#pragma once

// The AI assistant's connection settings: the provider table, the endpoints derived from a base
// address, and their storage. Provider, base address and model live in the application settings
// under "ai/provider" and "ai/<id>/baseUrl|model"; the API key lives only in the credential store
// (designer/ai/secret_store.h), one entry per provider id. Every user loads the configuration anew
// when it needs it; only a request needs the key, so only a request reads it (a D-Bus round trip).

#include <QString>
#include <QStringList>
#include <QUrl>

namespace tmsl {

struct AiConfig {
    // Whether a load reads the API key from the credential store.
    enum KeyRead { WithKey, WithoutKey };

    QString provider = QStringLiteral("deepseek");
    QString baseUrl;
    QString apiKey;
    QString model;

    // The eleven provider ids in the order of the settings page's list.
    static QStringList providerIds();
    // The provider's label; ids are compared case-sensitively and an unlisted id gets the label,
    // preset address (empty), key requirement (needed) and model list of "custom".
    static QString providerDisplayName(const QString &id);
    static QString presetBaseUrl(const QString &id);
    // False only for "ollama" and "lmstudio".
    static bool requiresApiKey(const QString &id);
    // Never empty; the first entry is the default model.
    static QStringList presetModels(const QString &id);
    static QString presetModel(const QString &id);

    // The chat-completions and model-list endpoints of a base address as the user typed it: a
    // versioned path ("/v1", "/v3", "/v4", "/openai", any letter case) gets the endpoint appended,
    // anything else "/v1" first; a full chat endpoint is kept. A blank address gives an empty,
    // invalid URL.
    static QUrl chatCompletionsUrl(const QString &baseUrl);
    static QUrl modelsUrl(const QString &baseUrl);

    // The current configuration; a stored provider id that is not in the table comes back as
    // "custom" with the values stored under that id. With WithoutKey the credential store is not
    // touched and apiKey stays empty. Never fails: while the store cannot be read the key is the
    // plain one an earlier version left in the settings, if any, else empty.
    static AiConfig load(KeyRead keyRead = WithKey);
    // The stored configuration of one provider, its values as stored (untrimmed); absent values
    // give the presets.
    static AiConfig loadProvider(const QString &id, KeyRead keyRead = WithKey);
    // Stores the key in the credential store first, then makes config current and writes its base
    // address and model trimmed. When the store refuses the key nothing else is written and error
    // gets "无法保存 API 密钥：系统凭据存储不可用（%1）"; false as well when the settings file
    // cannot be written. An empty key clears the provider's entry (quietly left when the store cannot
    // be reached), so save only a configuration loaded WithKey.
    static bool save(const AiConfig &config, QString *error = nullptr);

    // True when a request would carry the key over plain http to a host that is not a loopback
    // address (a LAN model server): the caller warns once, it does not refuse.
    static bool sendsKeyInClear(const AiConfig &config);
};

} // namespace tmsl
