/*
 * Reads, writes and removes secrets by id, either in the platform credential store or in a hash in
 * memory. The platform variant creates one qtkeychain job per call and lets runKeychainJob() turn
 * the asynchronous job into a blocking one; the calling method then maps the job's error code to
 * its own result. secretStore() and installSecretStore() share the static pointer of
 * installedStore(): the first fills it on demand, the second swaps it.
 */
#include "designer/ai/secret_store.h"

#include "core/text/translation.h"

#include <QEventLoop>
#include <QTimer>
#include <qt6keychain/keychain.h>

namespace tmsl {

namespace {

constexpr char kKeychainService[] = "Tamsel Studio";

// Starts the job and waits for it on a local loop. A job still running at the time-out deletes
// itself when it ends: deleting it earlier would leave the backend's pending callback dangling.
bool runKeychainJob(QKeychain::Job *job, int timeoutMs, QString *error)
{
    // The callers read the error and the text after the job has finished, so it must not delete
    // itself at that point.
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    bool finished = false;
    QEventLoop loop;
    // The loop is the receiver here and for the timer below, so both connections end with it. A
    // job that finishes after the time-out can therefore not reach the two captured locals.
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&finished, &loop] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    job->start();
    // A job may finish inside start(). Its quit() would then come before exec() and be lost, and
    // the loop would run on until the time-out.
    if (!finished)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished) {
        job->setAutoDelete(true);
        if (error)
            *error = translated("系统凭据存储没有在 %1 秒内响应").arg(timeoutMs / 1000.0);
        return false;
    }
    // Deletion waits until control is back in an event loop, so the caller can still read the job
    // right after this returns.
    job->deleteLater();
    return true;
}

QString keychainError(const QKeychain::Job &job)
{
    const QString text = job.errorString().trimmed();
    return text.isEmpty() ? translated("未知错误") : text;
}

std::unique_ptr<SecretStore> &installedStore()
{
    static std::unique_ptr<SecretStore> store;
    return store;
}

} // namespace

KeychainSecretStore::KeychainSecretStore(int timeoutMs) : m_timeoutMs(timeoutMs) {}

SecretStore::ReadResult KeychainSecretStore::read(const QString &id, QString *secret, QString *error)
{
    auto *job = new QKeychain::ReadPasswordJob(QString::fromLatin1(kKeychainService));
    job->setKey(id);
    // After a time-out the job owns itself and may vanish, so it is not touched again;
    // runKeychainJob() has already written the error.
    if (!runKeychainJob(job, m_timeoutMs, error))
        return ReadResult::Failed;
    if (job->error() == QKeychain::EntryNotFound)
        return ReadResult::Missing;
    if (job->error() != QKeychain::NoError) {
        if (error)
            *error = keychainError(*job);
        return ReadResult::Failed;
    }
    if (secret)
        *secret = job->textData();
    return ReadResult::Found;
}

bool KeychainSecretStore::write(const QString &id, const QString &secret, QString *error)
{
    auto *job = new QKeychain::WritePasswordJob(QString::fromLatin1(kKeychainService));
    job->setKey(id);
    job->setTextData(secret);
    if (!runKeychainJob(job, m_timeoutMs, error))
        return false;
    if (job->error() != QKeychain::NoError) {
        if (error)
            *error = keychainError(*job);
        return false;
    }
    return true;
}

bool KeychainSecretStore::remove(const QString &id, QString *error)
{
    auto *job = new QKeychain::DeletePasswordJob(QString::fromLatin1(kKeychainService));
    job->setKey(id);
    if (!runKeychainJob(job, m_timeoutMs, error))
        return false;
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        if (error)
            *error = keychainError(*job);
        return false;
    }
    return true;
}

SecretStore::ReadResult MemorySecretStore::read(const QString &id, QString *secret, QString *error)
{
    if (!m_refusal.isEmpty()) {
        if (error)
            *error = m_refusal;
        return ReadResult::Failed;
    }
    const auto found = m_entries.constFind(id);
    if (found == m_entries.constEnd())
        return ReadResult::Missing;
    if (secret)
        *secret = *found;
    return ReadResult::Found;
}

bool MemorySecretStore::write(const QString &id, const QString &secret, QString *error)
{
    if (!m_refusal.isEmpty()) {
        if (error)
            *error = m_refusal;
        return false;
    }
    m_entries.insert(id, secret);
    return true;
}

bool MemorySecretStore::remove(const QString &id, QString *error)
{
    if (!m_refusal.isEmpty()) {
        if (error)
            *error = m_refusal;
        return false;
    }
    m_entries.remove(id);
    return true;
}

SecretStore &secretStore()
{
    auto &store = installedStore();
    if (!store)
        store = std::make_unique<KeychainSecretStore>();
    return *store;
}

std::unique_ptr<SecretStore> installSecretStore(std::unique_ptr<SecretStore> store)
{
    // Null when no store was asked for yet. Installing that null again later works, since
    // secretStore() then creates the platform store.
    auto previous = std::move(installedStore());
    installedStore() = std::move(store);
    return previous;
}

} // namespace tmsl
