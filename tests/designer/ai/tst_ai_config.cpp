/*
 * Checks how AiConfig turns provider settings into request addresses, loads and saves them, and
 * moves values from older layouts, with ordinary values in QSettings and keys in a secret store. A
 * storage case constructs an AiSettingsScope before it touches any setting, plants raw values with
 * put or the in-memory store, calls AiConfig, then inspects both places through get, has,
 * fileBytes and entries. Planting and reading raw values matters because it shows what is really
 * stored, not only what a load reports. The address, provider table and clear-text cases call
 * static functions and need no scope.
 */
#include "designer/ai/ai_config.h"
#include "designer/ai/secret_store.h"
#include "tests/designer/ai/ai_settings_scope.h"
#include "tests/support/test_main.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTest>

using tmsl::AiConfig;
using tmsl::test::AiSettingsScope;

namespace {

// Counts the calls that reach the store, to show which loads leave it alone.
class CountingSecretStore : public tmsl::MemorySecretStore {
public:
    // Each override counts first and then forwards, so a call that the base class refuses is
    // counted too and the result is still the base class's own.
    ReadResult read(const QString &id, QString *secret, QString *error = nullptr) override
    {
        ++calls;
        return MemorySecretStore::read(id, secret, error);
    }
    bool write(const QString &id, const QString &secret, QString *error = nullptr) override
    {
        ++calls;
        return MemorySecretStore::write(id, secret, error);
    }
    bool remove(const QString &id, QString *error = nullptr) override
    {
        ++calls;
        return MemorySecretStore::remove(id, error);
    }
    // Counts calls made by the test itself as well, so it has to be reset to zero after any set-up
    // writes.
    int calls = 0;
};

// All four parameters are strings, so a swapped pair compiles without complaint: the order is
// provider, address, key, model. Nothing is trimmed here, which lets a case pass surrounding
// blanks straight to AiConfig.
AiConfig aiConfig(const QString &provider, const QString &baseUrl, const QString &apiKey, const QString &model)
{
    AiConfig config;
    config.provider = provider;
    config.baseUrl = baseUrl;
    config.apiKey = apiKey;
    config.model = model;
    return config;
}

const QString kRefusalPrefix = QStringLiteral("无法保存 API 密钥：系统凭据存储不可用（");

} // namespace

// Qt Test finds the private slots through the meta-object and runs them as cases. A slot whose
// name ends in _data is not a case: it fills the table for its namesake, which then runs once per
// row.
class TestAiConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void endpointsFollowTheBaseAddress_data();
    void endpointsFollowTheBaseAddress();
    void providerTableIsExact();
    void unlistedIdsBehaveLikeCustom_data();
    void unlistedIdsBehaveLikeCustom();

    void unlistedStoredProviderLoadsAsCustom();
    void absentValuesGiveThePresets();
    void saveTrimsButLoadKeepsStoredText();
    void eachProviderKeepsItsOwnValues();
    void legacyFlatValuesMoveUnderTheCurrentProvider_data();
    void legacyFlatValuesMoveUnderTheCurrentProvider();
    void plainKeysMoveIntoTheStore_data();
    void plainKeysMoveIntoTheStore();
    void refusedStoreKeepsEverythingInPlace();
    void emptyKeyNeedsNoStore();
    void loadWithoutKeyLeavesTheStoreAlone();
    void emptyProviderIdKeepsItsValues();
    void unwritableSettingsFailTheSave();
    void damagedSettingsFileStillSaves();

    void sendsKeyInClearOnlyOverPlainHttpOffLoopback_data();
    void sendsKeyInClearOnlyOverPlainHttpOffLoopback();
};

// An empty expected address means that the function has to return an invalid URL for that base.
void TestAiConfig::endpointsFollowTheBaseAddress_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("chat");
    QTest::addColumn<QString>("models");
    QTest::newRow("ollama preset, blanks and slashes")
        << QStringLiteral("  http://127.0.0.1:11434/v1///  ") << QStringLiteral("http://127.0.0.1:11434/v1/chat/completions")
        << QStringLiteral("http://127.0.0.1:11434/v1/models");
    // The version segment is recognised in any letter case and keeps its spelling: "/V1" neither
    // becomes "/v1" nor gets a second version after it.
    QTest::newRow("upper-case version") << QStringLiteral("http://h:1/V1") << QStringLiteral("http://h:1/V1/chat/completions")
                                        << QStringLiteral("http://h:1/V1/models");
    // With no version in the path, "/v1" is put in before the endpoint.
    QTest::newRow("no version path") << QStringLiteral("http://h:1") << QStringLiteral("http://h:1/v1/chat/completions")
                                     << QStringLiteral("http://h:1/v1/models");
    // A base that already names the chat endpoint is kept for chat, while the model list address
    // swaps that ending for "/models" instead of appending to it.
    QTest::newRow("full chat endpoint") << QStringLiteral("http://h/v1/chat/completions")
                                        << QStringLiteral("http://h/v1/chat/completions") << QStringLiteral("http://h/v1/models");
    QTest::newRow("chat endpoint, any case") << QStringLiteral("http://h/v1/Chat/Completions/")
                                             << QStringLiteral("http://h/v1/Chat/Completions") << QStringLiteral("http://h/v1/models");
    // Only modelsUrl recognises a model list address and returns it unchanged. chatCompletionsUrl
    // takes it for an ordinary base and appends "/v1/chat/completions", hence the long result.
    QTest::newRow("model list endpoint") << QStringLiteral("http://h/v1/models")
                                         << QStringLiteral("http://h/v1/models/v1/chat/completions")
                                         << QStringLiteral("http://h/v1/models");
    // A version other than 1 counts as well: "/api/v3" here and "/api/paas/v4" below get no extra
    // "/v1".
    QTest::newRow("doubao path") << QStringLiteral("https://ark.example/api/v3")
                                 << QStringLiteral("https://ark.example/api/v3/chat/completions")
                                 << QStringLiteral("https://ark.example/api/v3/models");
    QTest::newRow("zhipu path") << QStringLiteral("https://glm.example/api/paas/v4")
                                << QStringLiteral("https://glm.example/api/paas/v4/chat/completions")
                                << QStringLiteral("https://glm.example/api/paas/v4/models");
    // The version need not be the last segment: "/v1beta/openai" still gets no added "/v1".
    QTest::newRow("gemini path") << QStringLiteral("https://g.example/v1beta/openai")
                                 << QStringLiteral("https://g.example/v1beta/openai/chat/completions")
                                 << QStringLiteral("https://g.example/v1beta/openai/models");
    QTest::newRow("qwen path") << QStringLiteral("https://q.example/compatible-mode/v1")
                               << QStringLiteral("https://q.example/compatible-mode/v1/chat/completions")
                               << QStringLiteral("https://q.example/compatible-mode/v1/models");
    // Nothing is left after trimming, so both functions must give an invalid URL and not a bare
    // "/v1/...".
    QTest::newRow("blank") << QStringLiteral("   ") << QString() << QString();
    QTest::newRow("only slashes") << QStringLiteral(" /// ") << QString() << QString();
}

void TestAiConfig::endpointsFollowTheBaseAddress()
{
    QFETCH(QString, base);
    QFETCH(QString, chat);
    QFETCH(QString, models);
    const QUrl chatUrl = AiConfig::chatCompletionsUrl(base);
    const QUrl modelsUrl = AiConfig::modelsUrl(base);
    // Validity is compared as well as text, so a row with an empty expectation needs a URL that is
    // really invalid, not just one that prints as empty.
    QCOMPARE(chatUrl.isValid(), !chat.isEmpty());
    QCOMPARE(modelsUrl.isValid(), !models.isEmpty());
    QCOMPARE(chatUrl.toString(), chat);
    QCOMPARE(modelsUrl.toString(), models);
}

void TestAiConfig::providerTableIsExact()
{
    // The order is part of the check: the path loop further down pairs ids with expected paths by
    // position.
    QCOMPARE(AiConfig::providerIds(),
             QStringList({"deepseek", "qwen", "siliconflow", "zhipu", "moonshot", "doubao", "openai", "gemini", "ollama",
                          "lmstudio", "custom"}));
    QCOMPARE(AiConfig().provider, QStringLiteral("deepseek"));
    QCOMPARE(AiConfig::presetModel(QStringLiteral("custom")), QStringLiteral("gpt-6.2-astra"));
    QCOMPARE(AiConfig::presetModel(QStringLiteral("ollama")), QStringLiteral("qwen4:14b"));
    QCOMPARE(AiConfig::presetModel(QStringLiteral("deepseek")), QStringLiteral("deepseek-v4-pro"));
    QCOMPARE(AiConfig::presetModels(QStringLiteral("lmstudio")),
             QStringList({"qwen4-14b-instruct", "qwen3.8-coder-14b-instruct", "deepseek-v4-flash", "glm-5.3-flash"}));
    QCOMPARE(AiConfig::presetModels(QStringLiteral("custom")).size(), 9);
    QCOMPARE(AiConfig::presetBaseUrl(QStringLiteral("ollama")), QStringLiteral("http://127.0.0.1:11434/v1"));
    QCOMPARE(AiConfig::presetBaseUrl(QStringLiteral("lmstudio")), QStringLiteral("http://127.0.0.1:1234/v1"));
    QCOMPARE(AiConfig::presetBaseUrl(QStringLiteral("custom")), QString());
    // Holds one path for each of the first eight ids, "deepseek" to "gemini"; index 3, for
    // example, pairs "zhipu" with "/api/paas/v4". The last three ids are left out because their
    // addresses are compared in full above. Inserting or moving a provider means changing both
    // lists together.
    const QStringList cloudPaths{"/v1", "/compatible-mode/v1", "/v1", "/api/paas/v4", "/v1", "/api/v3", "/v1", "/v1beta/openai"};
    for (int i = 0; i < cloudPaths.size(); ++i) {
        const QUrl preset(AiConfig::presetBaseUrl(AiConfig::providerIds().at(i)));
        // Scheme, host and path are checked separately, so for these providers the host only has
        // to be present; its name is not pinned.
        QCOMPARE(preset.scheme(), QStringLiteral("https"));
        QVERIFY(!preset.host().isEmpty());
        QCOMPARE(preset.path(), cloudPaths.at(i));
    }
    for (const QString &id : AiConfig::providerIds())
        QCOMPARE(AiConfig::requiresApiKey(id), id != QLatin1String("ollama") && id != QLatin1String("lmstudio"));
    // Ids are compared with case, so "Ollama" is not the listed "ollama" and falls under the
    // default rule that a key is required.
    QVERIFY(AiConfig::requiresApiKey(QStringLiteral("Ollama")));
    QCOMPARE(AiConfig::providerDisplayName(QStringLiteral("deepseek")), QStringLiteral("DeepSeek"));
    QCOMPARE(AiConfig::providerDisplayName(QStringLiteral("openai")), QStringLiteral("OpenAI"));
    QCOMPARE(AiConfig::providerDisplayName(QStringLiteral("gemini")), QStringLiteral("Google Gemini"));
    QCOMPARE(AiConfig::providerDisplayName(QStringLiteral("doubao")), QStringLiteral("火山方舟 (豆包)"));
    QCOMPARE(AiConfig::providerDisplayName(QStringLiteral("ollama")), QStringLiteral("Ollama (本地离线)"));
}

void TestAiConfig::unlistedIdsBehaveLikeCustom_data()
{
    QTest::addColumn<QString>("id");
    QTest::newRow("foo") << QStringLiteral("foo");
    // Differs from the listed "openai" only in case, which is enough to make it unlisted.
    QTest::newRow("other case") << QStringLiteral("OpenAI");
    QTest::newRow("empty") << QString();
}

// An id outside the table must give the same display name, address, key rule and models as
// "custom", so a stray id in the settings never leads to a missing entry.
void TestAiConfig::unlistedIdsBehaveLikeCustom()
{
    QFETCH(QString, id);
    const QString custom = QStringLiteral("custom");
    QCOMPARE(AiConfig::providerDisplayName(id), QStringLiteral("自定义 OpenAI 兼容"));
    QCOMPARE(AiConfig::presetBaseUrl(id), QString());
    QVERIFY(AiConfig::requiresApiKey(id));
    QCOMPARE(AiConfig::presetModels(id), AiConfig::presetModels(custom));
    QCOMPARE(AiConfig::presetModel(id), QStringLiteral("gpt-6.2-astra"));
}

void TestAiConfig::unlistedStoredProviderLoadsAsCustom()
{
    AiSettingsScope scope;
    AiSettingsScope::put(QStringLiteral("ai/provider"), QStringLiteral("foo"));
    // Nothing is stored under "foo" yet, so the result holds the presets of "custom": no address,
    // its default model and no key.
    AiConfig config = AiConfig::load();
    QCOMPARE(config.provider, QStringLiteral("custom"));
    QCOMPARE(config.baseUrl, QString());
    QCOMPARE(config.model, QStringLiteral("gpt-6.2-astra"));
    QCOMPARE(config.apiKey, QString());

    // The values come from under the unlisted id, not from "custom".
    AiSettingsScope::put(QStringLiteral("ai/foo/baseUrl"), QStringLiteral("http://10.0.0.9:8000/v1"));
    AiSettingsScope::put(QStringLiteral("ai/foo/model"), QStringLiteral("foo-model"));
    AiSettingsScope::put(QStringLiteral("ai/custom/model"), QStringLiteral("custom-model"));
    // The store entry is named by the same id as the settings group, so the key is also looked up
    // under "foo".
    scope.memory()->write(QStringLiteral("foo"), QStringLiteral("sk-foo"));
    config = AiConfig::load();
    QCOMPARE(config.provider, QStringLiteral("custom"));
    QCOMPARE(config.baseUrl, QStringLiteral("http://10.0.0.9:8000/v1"));
    QCOMPARE(config.model, QStringLiteral("foo-model"));
    QCOMPARE(config.apiKey, QStringLiteral("sk-foo"));
    // Only load replaces an unlisted id with "custom" in its result; loadProvider hands back the
    // id it was asked for.
    QCOMPARE(AiConfig::loadProvider(QStringLiteral("foo")).provider, QStringLiteral("foo"));
}

void TestAiConfig::absentValuesGiveThePresets()
{
    AiSettingsScope scope;
    // With no stored provider, load falls back to "deepseek" and fills the address and model from
    // its presets.
    const AiConfig current = AiConfig::load();
    QCOMPARE(current.provider, QStringLiteral("deepseek"));
    QCOMPARE(current.baseUrl, AiConfig::presetBaseUrl(QStringLiteral("deepseek")));
    QCOMPARE(current.model, QStringLiteral("deepseek-v4-pro"));
    QCOMPARE(current.apiKey, QString());

    // A stored empty value is the user's choice, not a missing one.
    AiSettingsScope::put(QStringLiteral("ai/ollama/baseUrl"), QString());
    const AiConfig ollama = AiConfig::loadProvider(QStringLiteral("ollama"));
    // The address is present but empty, so it stays empty, while the absent model still gets the
    // preset "qwen4:14b". The test is therefore for presence of the setting, not for an empty
    // value.
    QCOMPARE(ollama.baseUrl, QString());
    QCOMPARE(ollama.model, QStringLiteral("qwen4:14b"));
    // Loading must not write the default provider back into the settings.
    QVERIFY(!AiSettingsScope::has(QStringLiteral("ai/provider")));
}

void TestAiConfig::saveTrimsButLoadKeepsStoredText()
{
    AiSettingsScope scope;
    QString error;
    // The address and model lose their surrounding blanks on the way in; the three stored values
    // below show which ones are trimmed.
    QVERIFY(AiConfig::save(aiConfig(QStringLiteral("moonshot"), QStringLiteral(" http://h/v1 "), QStringLiteral(" sk-1 "),
                                    QStringLiteral(" m1 ")),
                           &error));
    QVERIFY(error.isEmpty());
    QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/provider")).toString(), QStringLiteral("moonshot"));
    QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/moonshot/baseUrl")).toString(), QStringLiteral("http://h/v1"));
    QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/moonshot/model")).toString(), QStringLiteral("m1"));
    // The key is stored as given; its users trim it.
    QCOMPARE(scope.memory()->entries().value(QStringLiteral("moonshot")), QStringLiteral(" sk-1 "));
    QVERIFY(!AiSettingsScope::fileBytes().contains("sk-1"));
    // Proves that fileBytes really returns the saved settings; without it, the check that the key
    // is absent would also pass on an empty file.
    QVERIFY(AiSettingsScope::fileBytes().contains("m1"));

    // Writing through put bypasses the trimming in save, so the blanks reach the load, which must
    // return them as they are.
    AiSettingsScope::put(QStringLiteral("ai/moonshot/model"), QStringLiteral(" m2 "));
    const AiConfig loaded = AiConfig::loadProvider(QStringLiteral("moonshot"));
    QCOMPARE(loaded.model, QStringLiteral(" m2 "));
    QCOMPARE(loaded.baseUrl, QStringLiteral("http://h/v1"));
    QCOMPARE(loaded.apiKey, QStringLiteral(" sk-1 "));
}

void TestAiConfig::eachProviderKeepsItsOwnValues()
{
    AiSettingsScope scope;
    QVERIFY(AiConfig::save(aiConfig(QStringLiteral("openai"), QStringLiteral("https://o/v1"), QStringLiteral("sk-open"),
                                    QStringLiteral("gpt-6.2"))));
    // This save makes "ollama" the current provider, and the values saved before it for "openai"
    // have to survive the switch.
    QVERIFY(AiConfig::save(aiConfig(QStringLiteral("ollama"), QStringLiteral("http://127.0.0.1:11434/v1"), QString(),
                                    QStringLiteral("llama4:8b"))));
    const AiConfig current = AiConfig::load();
    QCOMPARE(current.provider, QStringLiteral("ollama"));
    QCOMPARE(current.model, QStringLiteral("llama4:8b"));
    QCOMPARE(current.apiKey, QString());
    const AiConfig openai = AiConfig::loadProvider(QStringLiteral("openai"));
    QCOMPARE(openai.baseUrl, QStringLiteral("https://o/v1"));
    QCOMPARE(openai.model, QStringLiteral("gpt-6.2"));
    QCOMPARE(openai.apiKey, QStringLiteral("sk-open"));

    // Saving an empty key clears that provider's entry and no other.
    QVERIFY(AiConfig::save(aiConfig(QStringLiteral("openai"), QStringLiteral("https://o/v1"), QString(), QStringLiteral("gpt-6.2"))));
    QVERIFY(!scope.memory()->entries().contains(QStringLiteral("openai")));
    // The last save made "openai" current again, so this load looks for the entry just cleared and
    // finds no key.
    QCOMPARE(AiConfig::load().apiKey, QString());
}

// Each row names a different entry point, since any of them may be the first call to meet the old
// flat layout.
void TestAiConfig::legacyFlatValuesMoveUnderTheCurrentProvider_data()
{
    QTest::addColumn<QString>("operation");
    QTest::newRow("load") << QStringLiteral("load");
    QTest::newRow("load without key") << QStringLiteral("loadWithoutKey");
    QTest::newRow("load another provider") << QStringLiteral("loadProvider");
    QTest::newRow("save another provider") << QStringLiteral("save");
}

void TestAiConfig::legacyFlatValuesMoveUnderTheCurrentProvider()
{
    QFETCH(QString, operation);
    AiSettingsScope scope;
    // The flat "ai/baseUrl" and "ai/model" carry no provider of their own; they belong to
    // whichever one "ai/provider" names, here "zhipu".
    AiSettingsScope::put(QStringLiteral("ai/provider"), QStringLiteral("zhipu"));
    AiSettingsScope::put(QStringLiteral("ai/baseUrl"), QStringLiteral("http://legacy/v4"));
    AiSettingsScope::put(QStringLiteral("ai/model"), QStringLiteral("legacy-model"));
    // Creates a conflict on the model only. The provider's own "glm-5.3" must win over
    // "legacy-model", while the address, with no value of its own, takes the legacy one.
    AiSettingsScope::put(QStringLiteral("ai/zhipu/model"), QStringLiteral("glm-5.3"));
    // The last two branches work on "qwen", yet the flat values must still land under "zhipu". For
    // save this fixes an order: the move has to happen before "ai/provider" is overwritten, or
    // "zhipu" would lose its address to "qwen".
    if (operation == QLatin1String("load"))
        AiConfig::load();
    else if (operation == QLatin1String("loadWithoutKey"))
        AiConfig::load(AiConfig::WithoutKey);
    else if (operation == QLatin1String("loadProvider"))
        AiConfig::loadProvider(QStringLiteral("qwen"));
    else
        QVERIFY(AiConfig::save(aiConfig(QStringLiteral("qwen"), QString(), QString(), QStringLiteral("qwen-max"))));
    // The flat entries must be gone even where their value was not used, as with the model.
    QVERIFY(!AiSettingsScope::has(QStringLiteral("ai/baseUrl")));
    QVERIFY(!AiSettingsScope::has(QStringLiteral("ai/model")));
    QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/zhipu/baseUrl")).toString(), QStringLiteral("http://legacy/v4"));
    QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/zhipu/model")).toString(), QStringLiteral("glm-5.3"));
    const AiConfig zhipu = AiConfig::loadProvider(QStringLiteral("zhipu"));
    QCOMPARE(zhipu.baseUrl, QStringLiteral("http://legacy/v4"));
    QCOMPARE(zhipu.model, QStringLiteral("glm-5.3"));
}

// Crosses the two places where a plain key may lie, flat or under its provider, with an empty or
// filled store. A key already in the store wins: with "sk-store-1" there, "sk-plain-1" is dropped,
// not copied over it.
void TestAiConfig::plainKeysMoveIntoTheStore_data()
{
    QTest::addColumn<QString>("plainKey");
    QTest::addColumn<QString>("storedBefore");
    QTest::addColumn<QString>("expected");
    QTest::newRow("legacy key") << QStringLiteral("ai/apiKey") << QString() << QStringLiteral("sk-plain-1");
    QTest::newRow("legacy key, store has one") << QStringLiteral("ai/apiKey") << QStringLiteral("sk-store-1")
                                               << QStringLiteral("sk-store-1");
    QTest::newRow("provider key") << QStringLiteral("ai/siliconflow/apiKey") << QString() << QStringLiteral("sk-plain-1");
    QTest::newRow("provider key, store has one") << QStringLiteral("ai/siliconflow/apiKey") << QStringLiteral("sk-store-1")
                                                 << QStringLiteral("sk-store-1");
}

void TestAiConfig::plainKeysMoveIntoTheStore()
{
    QFETCH(QString, plainKey);
    QFETCH(QString, storedBefore);
    QFETCH(QString, expected);
    // The scope is constructed inside the loop so that the save pass starts from freshly planted
    // values and not from what the load pass has already moved.
    for (const bool bySave : {false, true}) {
        AiSettingsScope scope;
        AiSettingsScope::put(QStringLiteral("ai/provider"), QStringLiteral("siliconflow"));
        AiSettingsScope::put(plainKey, QStringLiteral("sk-plain-1"));
        if (!storedBefore.isEmpty())
            scope.memory()->write(QStringLiteral("siliconflow"), storedBefore);
        if (bySave) {
            // Saving another provider still takes the legacy key in; saving the key's own provider
            // replaces it with the saved one.
            QVERIFY(AiConfig::save(aiConfig(QStringLiteral("siliconflow"), QString(), QStringLiteral("sk-saved"), QString())));
            QCOMPARE(scope.memory()->entries().value(QStringLiteral("siliconflow")), QStringLiteral("sk-saved"));
        } else {
            QCOMPARE(AiConfig::load().apiKey, expected);
            QCOMPARE(scope.memory()->entries().value(QStringLiteral("siliconflow")), expected);
            // By now the plain entry has been taken in, so the repeated load must get the same key
            // from the store alone.
            QCOMPARE(AiConfig::load().apiKey, expected);
        }
        QVERIFY(!AiSettingsScope::has(plainKey));
        const QByteArray file = AiSettingsScope::fileBytes();
        // Guards the checks below, which would all pass on a file that was empty or could not be
        // read.
        QVERIFY(!file.isEmpty());
        QVERIFY(!file.contains("sk-plain-1"));
        QVERIFY(!file.contains("sk-store-1"));
        QVERIFY(!file.contains("sk-saved"));
        // The setting's name must go too; an emptied "apiKey" entry left behind would fail here.
        QVERIFY(!file.contains("apiKey"));
    }
}

void TestAiConfig::refusedStoreKeepsEverythingInPlace()
{
    AiSettingsScope scope;
    AiSettingsScope::put(QStringLiteral("ai/provider"), QStringLiteral("deepseek"));
    AiSettingsScope::put(QStringLiteral("ai/apiKey"), QStringLiteral("sk-legacy"));
    // Gives the save two plain keys to deal with, a flat one belonging to "deepseek" and one under
    // "openai", besides the new key it was given.
    AiSettingsScope::put(QStringLiteral("ai/openai/apiKey"), QStringLiteral("sk-old-plain"));
    scope.memory()->setRefusal(QStringLiteral("no bus"));
    QString error;
    QVERIFY(!AiConfig::save(aiConfig(QStringLiteral("openai"), QStringLiteral("https://o/v1"), QStringLiteral("sk-new"),
                                     QStringLiteral("gpt-6.2")),
                            &error));
    // The store's own reason, "no bus", is passed on inside the brackets of the message.
    QCOMPARE(error, QStringLiteral("无法保存 API 密钥：系统凭据存储不可用（no bus）"));
    // Nothing moved: the plain keys stay until the store takes them, the provider is unchanged.
    QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/apiKey")).toString(), QStringLiteral("sk-legacy"));
    QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/openai/apiKey")).toString(), QStringLiteral("sk-old-plain"));
    QCOMPARE(AiSettingsScope::get(QStringLiteral("ai/provider")).toString(), QStringLiteral("deepseek"));
    // The model is checked because a save that wrote ordinary values before trying the store would
    // leave a half-changed provider behind.
    QVERIFY(!AiSettingsScope::has(QStringLiteral("ai/openai/model")));
    QVERIFY(!AiSettingsScope::fileBytes().contains("sk-new"));
    QVERIFY(scope.memory()->entries().isEmpty());

    // While the store is away a load still works and uses what it can read.
    QCOMPARE(AiConfig::load().apiKey, QString());
    // The two plain places behave differently while the store refuses: the flat key is not used
    // for "deepseek", but a key under its own provider is still returned.
    QCOMPARE(AiConfig::loadProvider(QStringLiteral("openai")).apiKey, QStringLiteral("sk-old-plain"));

    // Once the store is back the next load moves the keys in.
    scope.memory()->setRefusal(QString());
    QCOMPARE(AiConfig::load().apiKey, QStringLiteral("sk-legacy"));
    // The key under "openai" must arrive in the store as well, although "deepseek" is the current
    // provider.
    QCOMPARE(AiConfig::loadProvider(QStringLiteral("openai")).apiKey, QStringLiteral("sk-old-plain"));
    QVERIFY(!AiSettingsScope::has(QStringLiteral("ai/apiKey")));
    QVERIFY(!AiSettingsScope::has(QStringLiteral("ai/openai/apiKey")));
    // The shared prefix "sk-" covers the legacy key, the old plain key and the rejected new one in
    // a single check.
    QVERIFY(!AiSettingsScope::fileBytes().contains("sk-"));
}

void TestAiConfig::emptyKeyNeedsNoStore()
{
    // A local model server needs no key, so a machine without a credential store can still use it.
    AiSettingsScope scope;
    scope.memory()->setRefusal(QStringLiteral("no bus"));
    QString error;
    // An empty key normally clears the provider's entry, so a store that refuses must not turn
    // that into a failed save.
    QVERIFY(AiConfig::save(aiConfig(QStringLiteral("lmstudio"), QStringLiteral("http://127.0.0.1:1234/v1"), QString(),
                                    QStringLiteral("glm-5.3-flash")),
                           &error));
    QVERIFY(error.isEmpty());
    const AiConfig loaded = AiConfig::load();
    QCOMPARE(loaded.provider, QStringLiteral("lmstudio"));
    QCOMPARE(loaded.model, QStringLiteral("glm-5.3-flash"));
}

void TestAiConfig::loadWithoutKeyLeavesTheStoreAlone()
{
    auto counting = std::make_unique<CountingSecretStore>();
    // Taken before the move, because the unique_ptr is null afterwards and the test still needs to
    // reach the counter.
    CountingSecretStore *store = counting.get();
    AiSettingsScope scope(std::move(counting));
    store->write(QStringLiteral("deepseek"), QStringLiteral("sk-1"));
    // The write above went through the counting override and left the count at 1.
    store->calls = 0;
    AiSettingsScope::put(QStringLiteral("ai/apiKey"), QStringLiteral("sk-legacy"));
    const AiConfig config = AiConfig::load(AiConfig::WithoutKey);
    // The store does hold "sk-1" for this provider, so an empty key shows that the load skipped it
    // and did not merely find nothing.
    QCOMPARE(config.apiKey, QString());
    QCOMPARE(config.model, QStringLiteral("deepseek-v4-pro"));
    QCOMPARE(AiConfig::loadProvider(QStringLiteral("qwen"), AiConfig::WithoutKey).apiKey, QString());
    // Covers both load and loadProvider: neither may touch the store, not even to move the waiting
    // legacy key.
    QCOMPARE(store->calls, 0);
    // The legacy key waits for a load that reads the store.
    QVERIFY(AiSettingsScope::has(QStringLiteral("ai/apiKey")));
    // The store entry "sk-1" wins over "sk-legacy", and the plain copy is then removed, just as in
    // the table of plain keys above.
    QCOMPARE(AiConfig::load().apiKey, QStringLiteral("sk-1"));
    QVERIFY(!AiSettingsScope::has(QStringLiteral("ai/apiKey")));
}

// A stored empty id is not the same as an absent one: the absent id loads as "deepseek", while the
// empty one loads as "custom" with the values saved under it.
void TestAiConfig::emptyProviderIdKeepsItsValues()
{
    AiSettingsScope scope;
    QVERIFY(AiConfig::save(aiConfig(QString(), QStringLiteral("http://e/v1"), QStringLiteral("sk-e"), QStringLiteral("e-model"))));
    // The second round shows that the first load did not move or drop the values while reporting
    // another id.
    for (int round = 0; round < 2; ++round) {
        const AiConfig loaded = AiConfig::load();
        QCOMPARE(loaded.provider, QStringLiteral("custom"));
        QCOMPARE(loaded.baseUrl, QStringLiteral("http://e/v1"));
        QCOMPARE(loaded.model, QStringLiteral("e-model"));
        QCOMPARE(loaded.apiKey, QStringLiteral("sk-e"));
    }
}

void TestAiConfig::unwritableSettingsFailTheSave()
{
    AiSettingsScope scope;
    // A folder that cannot exist: its parent is a file (root ignores permissions, not this).
    QTemporaryDir folder;
    QFile blocker(folder.filePath(QStringLiteral("blocker")));
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    // Closing leaves an empty regular file in the temporary folder; that is all the blocker needs
    // to be.
    blocker.close();
    // Sends user settings to a folder below that file. QSettings::setPath affects only objects
    // created after the call, so it has to come before the save.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, blocker.fileName() + QStringLiteral("/config"));
    QString error;
    QVERIFY(!AiConfig::save(aiConfig(QStringLiteral("openai"), QString(), QStringLiteral("sk-1"), QStringLiteral("m")), &error));
    QVERIFY(error.startsWith(QStringLiteral("无法保存 AI 设置：无法写入 ")));
    // The message has to name the path that could not be written, which contains the blocker's
    // file name.
    QVERIFY(error.contains(QStringLiteral("blocker")));
}

void TestAiConfig::damagedSettingsFileStillSaves()
{
    AiSettingsScope scope;
    // A stray line makes the file's read a format error; the save writes the file anew all the same.
    const QString path = QSettings().fileName();
    // Opening a QFile for writing does not create missing folders, and nothing has been saved in
    // this scope yet.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The "z" before the bracket keeps the first line from being a section header, and without an
    // "=" it is no setting either.
    file.write("z[ai]\nprovider=\nbaseUrl=x\n");
    file.close();
    QString error;
    // The save's own error text is printed on failure, since this case is about a save that should
    // succeed without one.
    QVERIFY2(AiConfig::save(aiConfig(QStringLiteral("openai"), QStringLiteral("https://h/v1"), QStringLiteral("sk-1"),
                                     QStringLiteral("m")),
                            &error),
             qPrintable(error));
    QVERIFY(error.isEmpty());
    // Reading everything back shows that the rewritten file parses again and that the saved
    // address replaced the planted one.
    const AiConfig loaded = AiConfig::load();
    QCOMPARE(loaded.provider, QStringLiteral("openai"));
    QCOMPARE(loaded.baseUrl, QStringLiteral("https://h/v1"));
    QCOMPARE(loaded.apiKey, QStringLiteral("sk-1"));
}

// The answer is true only if three things hold together: the scheme is plain http, the host is not
// loopback, and the key is not blank. Each false row breaks at least one of them.
void TestAiConfig::sendsKeyInClearOnlyOverPlainHttpOffLoopback_data()
{
    QTest::addColumn<QString>("baseUrl");
    QTest::addColumn<QString>("apiKey");
    QTest::addColumn<bool>("inClear");
    QTest::newRow("loopback v4") << QStringLiteral("http://127.0.0.1:1/v1") << QStringLiteral("sk-1") << false;
    QTest::newRow("loopback v6") << QStringLiteral("http://[::1]:1") << QStringLiteral("sk-1") << false;
    // Host names are compared without case, so "LocalHost" counts as loopback.
    QTest::newRow("localhost") << QStringLiteral("http://LocalHost:11434/v1") << QStringLiteral("sk-1") << false;
    QTest::newRow("lan with key") << QStringLiteral("http://192.168.1.5:8000/v1") << QStringLiteral("sk-1") << true;
    // Blanks around the address and an upper-case scheme must not hide plain http. A host name
    // other than localhost counts as another machine.
    QTest::newRow("lan host name") << QStringLiteral(" HTTP://gpu-box:8000 ") << QStringLiteral("sk-1") << true;
    QTest::newRow("lan without key") << QStringLiteral("http://192.168.1.5:8000/v1") << QString() << false;
    // A key of blanks alone counts as no key, so nothing secret would be sent.
    QTest::newRow("lan, blank key") << QStringLiteral("http://192.168.1.5:8000/v1") << QStringLiteral("  ") << false;
    QTest::newRow("https") << QStringLiteral("https://h/v1") << QStringLiteral("sk-1") << false;
    // There is no address to send to, so the result is false even with a key.
    QTest::newRow("blank address") << QStringLiteral(" ") << QStringLiteral("sk-1") << false;
}

void TestAiConfig::sendsKeyInClearOnlyOverPlainHttpOffLoopback()
{
    QFETCH(QString, baseUrl);
    QFETCH(QString, apiKey);
    QFETCH(bool, inClear);
    // The provider is fixed to "custom" and the model left empty, so the rows vary only the
    // address and the key.
    QCOMPARE(AiConfig::sendsKeyInClear(aiConfig(QStringLiteral("custom"), baseUrl, apiKey, QString())), inClear);
}

// The moc file is included below because a Q_OBJECT class defined in a .cpp file needs its
// meta-object code compiled in the same unit.
TMSL_TEST_GUILESS_MAIN(TestAiConfig)
#include "tst_ai_config.moc"
