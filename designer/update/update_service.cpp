/*
 * Fetches the release document, and on request the checksum file followed by the package, with one
 * network reply current at a time. Each finished handler starts the next step or ends the run with
 * a signal. The package is hashed while it is written to a ".part" file, which gets its final name
 * only after its size and SHA-256 match. Starting a check or a download silently drops whatever
 * was running. Some failures are emitted before check or download returns, so receivers must be
 * connected beforehand.
 */
#include "designer/update/update_service.h"

#include "core/text/program_version.h"
#include "core/text/translation.h"

#include <QDir>
#include <QFileInfo>
#include <QNetworkAccessManager>
#include <QNetworkRequest>

#include <filesystem>
#include <memory>

#ifndef TMSL_UPDATE_RELEASE_URL
#define TMSL_UPDATE_RELEASE_URL "https://api.github.com/repos/tamsel/tamsel-studio/releases/latest"
#endif

namespace tmsl {

namespace {

// The release document and the checksum file are a few kilobytes; a server that keeps sending
// past this is not a release endpoint, and the body would otherwise sit in memory.
constexpr qint64 kLargestUpdateDocument = qint64(8) << 20;

// What the package is read from the reply in: large enough that the hash and the write run in
// long strides, small enough to stay in the processor's cache between them.
constexpr qsizetype kPackageBlock = qsizetype(256) << 10;

// User name and password are stripped from the address, because this text is shown to the user.
QString refusedUpdateAddress(const QUrl &url)
{
    return translated("网络错误: %1")
        .arg(translated("不允许的更新地址（只接受 https）：%1").arg(url.toDisplayString(QUrl::RemoveUserInfo)));
}

QString noPackageText()
{
    return translated("这个版本没有适用于本平台的安装包");
}

} // namespace

UpdateService::UpdateService(QObject *parent)
    : QObject(parent)
    , m_network(new QNetworkAccessManager(this))
    , m_releaseUrl(defaultReleaseUrl())
    , m_suffix(UpdateRelease::packageSuffix())
{
    // Registered so that the release can also travel through queued signal connections.
    qRegisterMetaType<ReleaseInfo>("tmsl::ReleaseInfo");
}

// Aborting here also removes a half-written ".part" file.
UpdateService::~UpdateService()
{
    abort();
}

// A non-empty environment variable wins over the built-in address, but get() still holds it to the
// address rule.
QUrl UpdateService::defaultReleaseUrl()
{
    const QString configured = qEnvironmentVariable("TMSL_UPDATE_URL");
    if (!configured.isEmpty())
        return QUrl(configured, QUrl::TolerantMode);
    return QUrl(QStringLiteral(TMSL_UPDATE_RELEASE_URL));
}

void UpdateService::setTimeouts(int releaseMs, int checksumMs, int packageMs)
{
    m_releaseTimeoutMs = releaseMs;
    m_checksumTimeoutMs = checksumMs;
    m_packageTimeoutMs = packageMs;
}

void UpdateService::setSslConfiguration(const QSslConfiguration &configuration)
{
    m_ssl = configuration;
}

void UpdateService::setProxy(const QNetworkProxy &proxy)
{
    m_network->setProxy(proxy);
}

// Returns null for an address that is not allowed, without starting a request. The reply becomes
// the current one, which abort() can stop; an earlier one must have been released or aborted
// before. Clearing the refusal keeps an old message from being reported for the new request.
QNetworkReply *UpdateService::get(const QUrl &url, int timeoutMs)
{
    m_refusal.clear();
    if (!UpdateRelease::isAllowedUrl(url))
        return nullptr;
    QNetworkRequest request(url);
    request.setRawHeader("Accept", QByteArrayLiteral("application/vnd.github+json"));
    request.setHeader(QNetworkRequest::UserAgentHeader, QString(QStringLiteral("Tamsel-Studio/") + programVersion()));
    // Restarts whenever bytes move: a slow but steady package is never cut, a stall is.
    request.setTransferTimeout(timeoutMs);
    // Every hop is held to the same address rule, and https never falls back to http.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::UserVerifiedRedirectPolicy);
    if (m_ssl)
        request.setSslConfiguration(*m_ssl);
    QNetworkReply *reply = m_network->get(request);
    // The reply's own address may already name the target when it reports a redirect, so the
    // hop before is kept here.
    auto hop = std::make_shared<QUrl>(url);
    // Under the user-verified policy a redirect is followed only once redirectAllowed is emitted.
    // A relative target such as "/b/file" is resolved against the last accepted hop, which moves
    // along with the chain. The refusal must be stored before the abort, since abort() emits
    // finished and the handler then asks replyError for the text.
    connect(reply, &QNetworkReply::redirected, this, [this, reply, hop](const QUrl &to) {
        const QUrl target = hop->resolved(to);
        const bool downgrade = hop->scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0
            && target.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) != 0;
        if (!downgrade && UpdateRelease::isAllowedUrl(target)) {
            *hop = target;
            Q_EMIT reply->redirectAllowed();
            return;
        }
        m_refusal = refusedUpdateAddress(target);
        reply->abort();
    });
    m_reply = reply;
    return reply;
}

// Deletion waits for the event loop, so the finish handlers can call this first and still read the
// error and body. Clearing the current reply keeps a later abort() away from it.
void UpdateService::release(QNetworkReply *reply)
{
    if (m_reply == reply)
        m_reply = nullptr;
    reply->deleteLater();
}

// The stored refusal comes first, because a reply aborted by this class would otherwise look like
// a timeout. Without an HTTP answer the status is 0, so it falls under the network errors, as does
// a 200 whose connection broke. A 503 reaches the last line.
QString UpdateService::replyError(QNetworkReply *reply) const
{
    if (!m_refusal.isEmpty())
        return m_refusal;
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status == 404)
        return translated("没有找到已发布的版本");
    if (status == 403 && reply->rawHeader("x-ratelimit-remaining") == "0")
        return translated("GitHub 请求次数已达上限，请稍后再试");
    if (status < 400) {
        const QNetworkReply::NetworkError error = reply->error();
        // A transfer timeout can surface as a cancelled operation. The other aborts here either
        // set a refusal or disconnect the handlers first, so a cancellation seen at this point is
        // read as a timeout.
        if (error == QNetworkReply::TimeoutError || error == QNetworkReply::OperationCanceledError)
            return translated("连接超时");
        return translated("网络错误: %1").arg(reply->errorString());
    }
    return translated("服务器返回 HTTP %1").arg(status);
}

// Exactly 8388608 bytes still pass; one more aborts the reply, and its finished handler reports
// the refusal set just before.
void UpdateService::limitDocument(QNetworkReply *reply)
{
    connect(reply, &QNetworkReply::downloadProgress, this, [this, reply](qint64 received, qint64) {
        if (received <= kLargestUpdateDocument)
            return;
        m_refusal = translated("网络错误: %1").arg(translated("服务器的回复过大"));
        reply->abort();
    });
}

void UpdateService::check()
{
    abort();
    QNetworkReply *reply = get(m_releaseUrl, m_releaseTimeoutMs);
    if (!reply) {
        Q_EMIT failed(refusedUpdateAddress(m_releaseUrl));
        return;
    }
    limitDocument(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishCheck(reply); });
}

void UpdateService::finishCheck(QNetworkReply *reply)
{
    release(reply);
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT failed(replyError(reply));
        return;
    }
    ReleaseInfo read;
    QString error;
    if (UpdateRelease::parse(reply->readAll(), m_suffix, read, &error))
        Q_EMIT checked(read);
    else
        Q_EMIT failed(error);
}

void UpdateService::download(const ReleaseInfo &release, const QString &directory)
{
    abort();
    m_release = release;
    m_packagePath = QDir(directory).filePath(release.packageName);
    // The name is checked again here: a caller may hand in a release it did not read itself.
    if (!release.packageUrl.isValid() || release.packageUrl.isEmpty() || !release.checksumUrl.isValid()
        || release.checksumUrl.isEmpty() || !UpdateRelease::isPlainFileName(release.packageName)) {
        Q_EMIT failed(noPackageText());
        return;
    }
    // Both addresses are tested before the first request, so a bad package address fails early and
    // the two get() calls that follow, here and in fetchPackage, can use their reply without a
    // null test.
    for (const QUrl &url : {release.checksumUrl, release.packageUrl}) {
        if (!UpdateRelease::isAllowedUrl(url)) {
            Q_EMIT failed(refusedUpdateAddress(url));
            return;
        }
    }
    QNetworkReply *reply = get(release.checksumUrl, m_checksumTimeoutMs);
    limitDocument(reply);
    connect(reply, &QNetworkReply::finished, this, [this, reply] { finishChecksum(reply); });
}

void UpdateService::finishChecksum(QNetworkReply *reply)
{
    release(reply);
    if (reply->error() != QNetworkReply::NoError) {
        Q_EMIT failed(replyError(reply));
        return;
    }
    // The name must be the published one, since it selects the matching entry in the checksum
    // file.
    const QByteArray digest = UpdateRelease::checksumFor(reply->readAll(), m_release.packageName);
    if (digest.isEmpty()) {
        Q_EMIT failed(translated("校验文件中没有 %1 的 SHA-256").arg(m_release.packageName));
        return;
    }
    fetchPackage(digest);
}

void UpdateService::fetchPackage(const QByteArray &digest)
{
    QDir().mkpath(QFileInfo(m_packagePath).absolutePath());
    m_partial.setFileName(m_packagePath + QStringLiteral(".part"));
    // A folder that could not be created shows up here as a failed open. The name is copied for
    // the message before it is cleared; an empty name tells discardPartial that there is nothing
    // to delete.
    if (!m_partial.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        const QString name = QDir::toNativeSeparators(m_partial.fileName());
        m_partial.setFileName(QString());
        Q_EMIT failed(translated("无法写入 %1").arg(name));
        return;
    }
    m_hash.reset();
    m_received = 0;
    QNetworkReply *reply = get(m_release.packageUrl, m_packageTimeoutMs);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { receivePackage(reply); });
    // Without a known total from the server, the published package size stands in for it.
    connect(reply, &QNetworkReply::downloadProgress, this, [this](qint64 received, qint64 total) {
        Q_EMIT progress(received, total > 0 ? total : m_release.packageSize);
    });
    connect(reply, &QNetworkReply::finished, this, [this, reply, digest] { finishPackage(reply, digest); });
}

// Hash and file take the same bytes in the same order, so the digest describes what was written.
// The count grows before the test: with 1000 bytes published and 900 stored, a block of 200 gives
// 1100 and is refused before it is hashed or written. A published size of 0 switches the limit
// off.
bool UpdateService::storeChunk(QByteArrayView bytes, QString *error)
{
    if (bytes.isEmpty())
        return true;
    m_received += bytes.size();
    // Stopped as soon as it passes the published size, so a hostile server cannot fill the disk.
    if (m_release.packageSize > 0 && m_received > m_release.packageSize) {
        *error = translated("下载不完整（%1 / %2 字节）")
                     .arg(QString::number(m_received), QString::number(m_release.packageSize));
        return false;
    }
    m_hash.addData(bytes);
    if (m_partial.write(bytes.data(), bytes.size()) != bytes.size()) {
        *error = translated("写入 %1 失败: %2")
                     .arg(QDir::toNativeSeparators(m_partial.fileName()), m_partial.errorString());
        return false;
    }
    return true;
}

bool UpdateService::storeAvailable(QNetworkReply *reply, QString *error)
{
    // Through one block kept for the whole download instead of a new array for every arrival.
    if (m_block.isEmpty())
        m_block.resize(kPackageBlock);
    for (;;) {
        const qint64 got = reply->read(m_block.data(), m_block.size());
        // Zero means nothing more for now and a negative value the end or an error; both end the
        // loop normally, as finishPackage checks the reply's error itself.
        if (got <= 0)
            return true;
        if (!storeChunk(QByteArrayView(m_block.constData(), got), error))
            return false;
    }
}

void UpdateService::receivePackage(QNetworkReply *reply)
{
    // The body of an error page or of a redirect is no part of the package.
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    if (status != 0 && (status < 200 || status >= 300)) {
        reply->readAll();
        return;
    }
    QString error;
    if (!storeAvailable(reply, &error)) {
        // abort() disconnects the handlers and deletes the partial file, so finishPackage does not
        // run and the failure is reported once.
        abort();
        Q_EMIT failed(error);
    }
}

void UpdateService::finishPackage(QNetworkReply *reply, const QByteArray &digest)
{
    release(reply);
    if (reply->error() != QNetworkReply::NoError) {
        discardPartial();
        Q_EMIT failed(replyError(reply));
        return;
    }
    QString error;
    // Bytes may still be waiting in the reply when it finishes, so they are stored before size and
    // hash are judged.
    if (!storeAvailable(reply, &error)) {
        discardPartial();
        Q_EMIT failed(error);
        return;
    }
    // Flushing brings write errors such as a full disk to light while the file is still open. The
    // message is built before discardPartial, which clears the file name it needs.
    if (!m_partial.flush()) {
        const QString text = translated("写入 %1 失败: %2")
                                 .arg(QDir::toNativeSeparators(m_partial.fileName()), m_partial.errorString());
        discardPartial();
        Q_EMIT failed(text);
        return;
    }
    const qint64 size = m_partial.size();
    m_partial.close();
    // Too many bytes were already stopped in storeChunk, so this mainly catches a short file, such
    // as 900 of 1000.
    if (m_release.packageSize > 0 && size != m_release.packageSize) {
        discardPartial();
        Q_EMIT failed(translated("下载不完整（%1 / %2 字节）")
                          .arg(QString::number(size), QString::number(m_release.packageSize)));
        return;
    }
    // The hex text is compared exactly, and toHex gives lower case, so the expected digest must be
    // lower case too.
    if (m_hash.result().toHex() != digest) {
        discardPartial();
        Q_EMIT failed(translated("安装包校验失败：SHA-256 与发布的校验文件不一致"));
        return;
    }
    // rename(2) replaces an older package in one step, so there is never a moment without one.
    std::error_code failure;
    std::filesystem::rename(QFile::encodeName(m_partial.fileName()).toStdString(),
                            QFile::encodeName(m_packagePath).toStdString(), failure);
    if (failure) {
        discardPartial();
        Q_EMIT failed(translated("无法写入 %1").arg(QDir::toNativeSeparators(m_packagePath)));
        return;
    }
    // The partial file now has its final name, so its old name is forgotten.
    m_partial.setFileName(QString());
    Q_EMIT downloaded(m_packagePath);
}

void UpdateService::discardPartial()
{
    m_partial.close();
    if (!m_partial.fileName().isEmpty())
        QFile::remove(m_partial.fileName());
    m_partial.setFileName(QString());
}

// Emits no signal of its own. The handlers are disconnected before the reply is aborted, because
// its finished signal would otherwise run them and report a failure for a run that was dropped on
// purpose.
void UpdateService::abort()
{
    if (QNetworkReply *reply = m_reply.data()) {
        m_reply = nullptr;
        disconnect(reply, nullptr, this, nullptr);
        reply->abort();
        reply->deleteLater();
    }
    if (m_partial.isOpen())
        discardPartial();
}

} // namespace tmsl
