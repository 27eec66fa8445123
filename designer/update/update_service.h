#pragma once

// The self-update's only network user: fetches the latest release document, and downloads a
// release's package with its checksum file into a staging folder, verifying size and SHA-256
// before the package appears under its own name. One request at a time; every new operation
// cancels the one before without a signal.

#include "designer/update/release_info.h"
#include "designer/update/sha256.h"

#include <QFile>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QSslConfiguration>
#include <QUrl>

#include <optional>

class QNetworkAccessManager;

namespace tmsl {

class UpdateService : public QObject {
    Q_OBJECT

public:
    explicit UpdateService(QObject *parent = nullptr);
    ~UpdateService() override;

    // Ends with exactly one checked or failed unless cancelled.
    void check();
    // Downloads release's package into directory as "<package>.part", renamed to the package's
    // name only after its size and digest agree with the release. Ends with exactly one
    // downloaded or failed unless cancelled; a failure leaves no ".part" and never touches a file
    // already at the package path.
    void download(const ReleaseInfo &release, const QString &directory);
    // Cancels whatever runs, without a signal, and deletes the ".part".
    void abort();

    // TMSL_UPDATE_URL when set and not empty, else the built-in address.
    static QUrl defaultReleaseUrl();

    // Inactivity limits: no bytes for this long ends the request with "连接超时".
    void setTimeouts(int releaseMs, int checksumMs, int packageMs);
    // The TLS setup of every request (its CA certificates, say); the default one otherwise.
    void setSslConfiguration(const QSslConfiguration &configuration);
    void setProxy(const QNetworkProxy &proxy);

Q_SIGNALS:
    void checked(const tmsl::ReleaseInfo &release);
    void progress(qint64 received, qint64 total);
    void downloaded(const QString &path);
    void failed(const QString &message);

private:
    QNetworkReply *get(const QUrl &url, int timeoutMs);
    QString replyError(QNetworkReply *reply) const;
    void finishCheck(QNetworkReply *reply);
    void finishChecksum(QNetworkReply *reply);
    void fetchPackage(const QByteArray &digest);
    void receivePackage(QNetworkReply *reply);
    void finishPackage(QNetworkReply *reply, const QByteArray &digest);
    bool storeChunk(QByteArrayView bytes, QString *error);
    // Hashes and writes every byte the reply holds; false with the error of the first failure.
    bool storeAvailable(QNetworkReply *reply, QString *error);
    void discardPartial();
    void release(QNetworkReply *reply);
    void limitDocument(QNetworkReply *reply);

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_releaseUrl;
    QString m_suffix;
    ReleaseInfo m_release;
    QString m_packagePath;
    QFile m_partial;
    Sha256 m_hash;
    QByteArray m_block;
    qint64 m_received = 0;
    int m_releaseTimeoutMs = 15000;
    int m_checksumTimeoutMs = 15000;
    int m_packageTimeoutMs = 60000;
    std::optional<QSslConfiguration> m_ssl;
    // Set when the service itself ended the request (a refused redirect, an oversized answer).
    QString m_refusal;
};

} // namespace tmsl
