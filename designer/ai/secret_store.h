#pragma once

// Where the AI API keys live: one entry per provider id in a credential store, never in the
// settings file. The designer installs the platform store (qtkeychain) at start-up; tests install
// the in-memory one.

#include <QHash>
#include <QString>

#include <memory>

namespace tmsl {

class SecretStore {
public:
    enum class ReadResult { Found, Missing, Failed };

    virtual ~SecretStore() = default;

    // Found fills secret; Missing when the store holds no entry for the id; Failed when the store
    // cannot be reached or refuses, with its reason in error. secret is left alone unless Found.
    virtual ReadResult read(const QString &id, QString *secret, QString *error = nullptr) = 0;
    // Replaces the entry of the id. False with the store's reason when it refuses.
    virtual bool write(const QString &id, const QString &secret, QString *error = nullptr) = 0;
    // Removes the entry of the id; an id without an entry counts as removed.
    virtual bool remove(const QString &id, QString *error = nullptr) = 0;
};

// The platform's credential store through qtkeychain: service "Tamsel Studio", key = the id, the
// plain-file fallback of qtkeychain always off. Each call waits for its job on a local event loop
// (so it needs the GUI thread's event dispatcher) for at most timeoutMs; a job that does not finish
// in time counts as a failure.
class KeychainSecretStore : public SecretStore {
public:
    static constexpr int kDefaultTimeoutMs = 5000;

    explicit KeychainSecretStore(int timeoutMs = kDefaultTimeoutMs);

    ReadResult read(const QString &id, QString *secret, QString *error = nullptr) override;
    bool write(const QString &id, const QString &secret, QString *error = nullptr) override;
    bool remove(const QString &id, QString *error = nullptr) override;

private:
    int m_timeoutMs;
};

// Keys in memory only, for tests. With a refusal set every call fails with that text, like a
// credential store that is not running.
class MemorySecretStore : public SecretStore {
public:
    ReadResult read(const QString &id, QString *secret, QString *error = nullptr) override;
    bool write(const QString &id, const QString &secret, QString *error = nullptr) override;
    bool remove(const QString &id, QString *error = nullptr) override;

    // An empty text accepts again.
    void setRefusal(const QString &reason) { m_refusal = reason; }
    const QHash<QString, QString> &entries() const { return m_entries; }

private:
    QHash<QString, QString> m_entries;
    QString m_refusal;
};

// The process-wide store the AI configuration uses; the platform store until another is installed.
SecretStore &secretStore();
// Installs store (null restores the platform store) and hands back the previous one, so a test can
// put it back. Only on the GUI thread, never while a call of the store runs.
std::unique_ptr<SecretStore> installSecretStore(std::unique_ptr<SecretStore> store);

} // namespace tmsl
