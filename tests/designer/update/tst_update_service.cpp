/*
 * Drives UpdateService over real sockets against a loopback server that plays the release
 * document, its redirects, the checksum file and the package. UpdateRun sets TMSL_UPDATE_URL,
 * installs working routes and then creates the service; a test replaces a route with a faulty one,
 * fetches the release through checkedRelease() and downloads it through downloadFailure(). Results
 * arrive as signals, so these helpers run the event loop until one comes or time runs out. Many
 * tests then look at the staging folder, where a failure must leave neither a ".part" file nor a
 * damaged package. The variable belongs to the whole process, so only one UpdateRun may live at a
 * time.
 */
#include "designer/update/update_service.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "tests/support/fake_http_server.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using tmsl::test::FakeHttpServer;
using tmsl::test::HttpAnswer;
using tmsl::test::HttpStep;

namespace {

const QByteArray kReleasePath = "/repos/o/r/releases/latest";
// The checksum asset has to carry this name plus ".sha256", and the line inside the checksum file
// has to name this file.
const QString kPackage = QStringLiteral("tamsel-0.11.0-linux-x64.deb");
// 1 MiB, the 1048576 that appears in the expected "incomplete download" sentences.
constexpr qint64 kPackageSize = qint64(1) << 20;

// The same bytes on each run, so the digest is stable. i / 4096 makes pieces differ: the first 64
// KiB piece starts with 0 and the second with 16, so a lost or swapped piece changes the digest.
QByteArray packageBytes()
{
    QByteArray bytes(kPackageSize, Qt::Uninitialized);
    for (qint64 i = 0; i < kPackageSize; ++i)
        bytes[i] = char((i * 131 + i / 4096) & 0xff);
    return bytes;
}

// The package body in 16 writes of 64 KiB, each delayMs after the one before.
QList<HttpStep> packageSteps(const QByteArray &bytes, int delayMs = 0)
{
    QList<HttpStep> steps;
    // mid() stops at the end of the data, so a length that is not a multiple of 64 KiB gives a
    // shorter last step.
    for (qsizetype at = 0; at < bytes.size(); at += 65536)
        steps.append(HttpStep{bytes.mid(at, 65536), delayMs});
    return steps;
}

// A loopback release: the document, "/dl/…" answering 302 to "/blob/…", the checksum file and
// the package. TMSL_UPDATE_URL points at it while the run lives.
struct UpdateRun {
    // Must stay above server: members are initialised in the order of declaration, and the
    // reference is bound to the object held here.
    std::unique_ptr<FakeHttpServer> ownServer;
    FakeHttpServer &server;
    QTemporaryDir staging;
    // Filled before the constructor body runs, which already needs the bytes for the checksum
    // route.
    QByteArray package = packageBytes();
    // Declared last and so destroyed first, while the server and the staging folder it may still
    // be using exist.
    std::unique_ptr<UpdateService> service;

    // Takes a ready server so that the TLS tests can pass one that speaks https. Its base URL then
    // flows into the variable and all the asset addresses.
    explicit UpdateRun(std::unique_ptr<FakeHttpServer> made = std::make_unique<FakeHttpServer>())
        : ownServer(std::move(made)), server(*ownServer)
    {
        // Set before the service is created, so it holds whether the address is read at
        // construction or in check().
        qputenv("TMSL_UPDATE_URL", (server.baseUrl().toUtf8() + kReleasePath));
        routeRelease(kPackageSize);
        // One line in the format of sha256sum: the digest, two spaces and the file name.
        routeAsset(kPackage + QStringLiteral(".sha256"),
                   HttpAnswer::stream({HttpStep{digestOf(package) + "  " + kPackage.toUtf8() + "\n", 0}},
                                      HttpAnswer::Framing::ContentLength, "text/plain"));
        routeAsset(kPackage, HttpAnswer::stream(packageSteps(package), HttpAnswer::Framing::ContentLength,
                                                "application/octet-stream"));
        service = std::make_unique<UpdateService>();
        // A proxy configured on the machine would otherwise receive the requests meant for the
        // loopback server.
        service->setProxy(QNetworkProxy::NoProxy);
    }
    // Otherwise later tests would inherit the address of a server that no longer runs. The
    // variable is removed even if a test has changed it meanwhile.
    ~UpdateRun() { qunsetenv("TMSL_UPDATE_URL"); }

    static QByteArray digestOf(const QByteArray &bytes)
    {
        return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex();
    }

    QString url(const QString &path) const { return server.baseUrl() + path; }

    // size < 0 leaves "size" out.
    void routeRelease(qint64 size)
    {
        QJsonObject packageAsset{{QStringLiteral("name"), kPackage},
                                 {QStringLiteral("browser_download_url"), url(QStringLiteral("/dl/") + kPackage)}};
        // Leaving "size" out is how a test gets a release of unknown length, which the service
        // reports as 0.
        if (size >= 0)
            packageAsset.insert(QStringLiteral("size"), size);
        // Listed before the package in the assets array, so taking the first asset would pick the
        // wrong file; the names have to decide.
        const QJsonObject checksumAsset{
            {QStringLiteral("name"), QString(kPackage + QStringLiteral(".sha256"))},
            {QStringLiteral("browser_download_url"), url(QStringLiteral("/dl/%1.sha256").arg(kPackage))},
            {QStringLiteral("size"), 96}};
        const QJsonObject root{{QStringLiteral("tag_name"), QStringLiteral("v0.11.0")},
                               {QStringLiteral("body"), QStringLiteral("修复。\n## English\nFixed.")},
                               {QStringLiteral("html_url"), QStringLiteral("https://example.org/r")},
                               {QStringLiteral("assets"), QJsonArray{checksumAsset, packageAsset}}};
        server.route(kReleasePath, HttpAnswer::json(200, QJsonDocument(root).toJson()));
    }

    // Registers two routes, so fetching an asset always passes through a redirect. Tests call it
    // again for the same name to replace the answer set by the constructor.
    void routeAsset(const QString &name, const HttpAnswer &answer)
    {
        server.route("/dl/" + name.toUtf8(), HttpAnswer::redirect(url(QStringLiteral("/blob/") + name).toUtf8()));
        server.route("/blob/" + name.toUtf8(), answer);
    }

    void routePackage(const HttpAnswer &answer) { routeAsset(kPackage, answer); }

    // Runs one check and returns its release. After a failure or ten seconds it returns a default
    // ReleaseInfo, so the caller's comparisons fail instead of reading from an empty spy. A
    // failure signal also ends the wait early.
    ReleaseInfo checkedRelease()
    {
        QSignalSpy checked(service.get(), &UpdateService::checked);
        QSignalSpy failed(service.get(), &UpdateService::failed);
        service->check();
        if (!QTest::qWaitFor([&] { return !checked.isEmpty() || !failed.isEmpty(); }, 10000) || checked.isEmpty())
            return {};
        return checked.first().first().value<ReleaseInfo>();
    }

    QString packagePath() const { return staging.filePath(kPackage); }
    QString partialPath() const { return packagePath() + QStringLiteral(".part"); }

    // Compares the exact path. "/dl/" shows that the published address was asked for, "/blob/"
    // that the redirect was followed.
    bool requested(const QByteArray &path) const
    {
        for (const auto &request : server.requests()) {
            if (request.path == path)
                return true;
        }
        return false;
    }

    // Downloads release and returns the failure text, or empty after downloaded.
    QString downloadFailure(const ReleaseInfo &release, int timeoutMs = 15000)
    {
        // The spies are connected before download() because a refusal can be signalled before that
        // call returns.
        QSignalSpy downloaded(service.get(), &UpdateService::downloaded);
        QSignalSpy failed(service.get(), &UpdateService::failed);
        service->download(release, staging.path());
        (void)QTest::qWaitFor([&] { return !downloaded.isEmpty() || !failed.isEmpty(); }, timeoutMs);
        QTest::qWait(50); // nothing else may follow the one result
        // Anything but exactly one result becomes a text such as "signals: 0 downloaded, 0 failed"
        // after a timeout. No expected sentence equals it, so missing and doubled signals both
        // fail the test with a readable reason.
        if (downloaded.size() + failed.size() != 1)
            return QStringLiteral("signals: %1 downloaded, %2 failed").arg(downloaded.size()).arg(failed.size());
        return failed.isEmpty() ? QString() : failed.first().first().toString();
    }
};

// A self-signed certificate for 127.0.0.1, made for the run; the server's TLS setup in tls and the
// client's, trusting only that certificate, in trusting.
bool makeLoopbackCertificate(const QString &folder, QSslConfiguration &tls, QSslConfiguration &trusting)
{
    const QString keyPath = folder + QStringLiteral("/key.pem");
    const QString certPath = folder + QStringLiteral("/cert.pem");
    QProcess openssl;
    // The address is also given as an IP entry in subjectAltName, where clients look when they
    // connect to an address instead of a name. -nodes leaves the key unencrypted, so it can be
    // read without a passphrase.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                   QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                   QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                   keyPath, QStringLiteral("-out"), certPath});
    // Also false when openssl cannot be started. Callers check the result, so a machine without it
    // fails there and not later in a handshake.
    if (!openssl.waitForFinished(30000) || openssl.exitCode() != 0)
        return false;
    QFile keyFile(keyPath);
    QFile certFile(certPath);
    if (!keyFile.open(QIODevice::ReadOnly) || !certFile.open(QIODevice::ReadOnly))
        return false;
    // The algorithm has to match the "-newkey ec" above, or the key comes out null.
    const QSslKey key(keyFile.readAll(), QSsl::Ec);
    const QSslCertificate certificate(certFile.readAll());
    if (key.isNull() || certificate.isNull())
        return false;
    tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(certificate);
    tls.setPrivateKey(key);
    trusting = QSslConfiguration::defaultConfiguration();
    // Replaces the system's list of authorities instead of adding to it, so no other certificate
    // is accepted.
    trusting.setCaCertificates({certificate});
    return true;
}

} // namespace

// Each test builds its own UpdateRun, so routes, recorded requests and the staging folder are not
// carried from one test to the next.
class TestUpdateService : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void checkReadsTheLatestReleaseWithItsHeaders()
    {
        UpdateRun run;
        const ReleaseInfo release = run.checkedRelease();
        QCOMPARE(release.tag, QStringLiteral("v0.11.0"));
        QCOMPARE(release.packageName, kPackage);
        QCOMPARE(release.packageSize, kPackageSize);
        QCOMPARE(release.checksumName, kPackage + QStringLiteral(".sha256"));
        // The type has to be registered under its full name for code that looks it up by name.
        QVERIFY(QMetaType::fromName("tmsl::ReleaseInfo").isValid());
        // A check is a single request; neither the checksum file nor the package is fetched before
        // download() is called.
        QCOMPARE(run.server.requests().size(), 1);
        const auto &headers = run.server.requests().first().headers;
        QCOMPARE(headers.value("accept"), QByteArray("application/vnd.github+json"));
        QCOMPARE(headers.value("user-agent"), QByteArray("Tamsel-Studio/0.10.6"));
    }

    void downloadStreamsVerifiesAndRenames()
    {
        UpdateRun run;
        const ReleaseInfo release = run.checkedRelease();
        QSignalSpy progress(run.service.get(), &UpdateService::progress);
        QSignalSpy downloaded(run.service.get(), &UpdateService::downloaded);
        // An empty text means that exactly one downloaded signal and no failure arrived.
        QCOMPARE(run.downloadFailure(release), QString());
        QCOMPARE(downloaded.first().first().toString(), run.packagePath());
        QVERIFY(!progress.isEmpty());
        // Reports are throttled, so their number is not fixed, but the last one must reach the
        // full size.
        QCOMPARE(progress.last().at(0).toLongLong(), kPackageSize);
        QCOMPARE(progress.last().at(1).toLongLong(), kPackageSize);
        QFile file(run.packagePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), run.package);
        // The partial file has become the package by renaming, so nothing of it may remain.
        QVERIFY(!QFile::exists(run.partialPath()));
        QVERIFY(run.requested("/blob/" + kPackage.toUtf8()));
    }

    void aChecksumFileNamingAnotherFileFailsBeforeThePackage()
    {
        UpdateRun run;
        // The digest is right but belongs to another file name, so the line must not be used for
        // this package.
        run.routeAsset(kPackage + QStringLiteral(".sha256"),
                       HttpAnswer::stream({HttpStep{UpdateRun::digestOf(run.package) + "  other-linux-x64.deb\n", 0}}));
        const ReleaseInfo release = run.checkedRelease();
        QCOMPARE(run.downloadFailure(release), QStringLiteral("校验文件中没有 %1 的 SHA-256").arg(kPackage));
        // Neither address of the package was asked for, which proves that the checksum file is
        // fetched and read first.
        QVERIFY(!run.requested("/dl/" + kPackage.toUtf8()));
        QVERIFY(!run.requested("/blob/" + kPackage.toUtf8()));
        QVERIFY(!QFile::exists(run.partialPath()));
    }

    void wrongBytesFailAndAnOlderPackageStaysUntilAGoodOne()
    {
        UpdateRun run;
        const ReleaseInfo release = run.checkedRelease();
        // A finished file from an earlier download, at the very path the new one will take.
        QFile older(run.packagePath());
        QVERIFY(older.open(QIODevice::WriteOnly));
        older.write("older package");
        older.close();
        QByteArray wrong = run.package;
        // Flips one bit and keeps the length, so the size check passes and only the digest can
        // tell.
        wrong[12345] = char(wrong[12345] ^ 1);
        run.routePackage(HttpAnswer::stream(packageSteps(wrong), HttpAnswer::Framing::ContentLength));
        QCOMPARE(run.downloadFailure(release), QStringLiteral("安装包校验失败：SHA-256 与发布的校验文件不一致"));
        QVERIFY(!QFile::exists(run.partialPath()));
        // Bytes are written to the ".part" file until they are verified, so a failed download
        // leaves the older package as it was.
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older package"));
        older.close();

        run.routePackage(HttpAnswer::stream(packageSteps(run.package), HttpAnswer::Framing::ContentLength));
        QCOMPARE(run.downloadFailure(release), QString());
        // The file is opened again by its path and must now hold the new bytes: the verified
        // package replaces an existing one.
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), run.package);
    }

    void aShortBodyIsAnIncompleteDownload()
    {
        UpdateRun run;
        const ReleaseInfo release = run.checkedRelease();
        // Without a Content-Length the end of the connection looks like a normal end of the body.
        // Only the size in the release shows that 1000 of 1048576 bytes arrived.
        run.routePackage(HttpAnswer::stream({HttpStep{run.package.first(1000), 0}}, HttpAnswer::Framing::CloseDelimited));
        QCOMPARE(run.downloadFailure(release), QStringLiteral("下载不完整（1000 / 1048576 字节）"));
        QVERIFY(!QFile::exists(run.partialPath()));
        QVERIFY(!QFile::exists(run.packagePath()));
    }

    void aDroppedConnectionIsANetworkError()
    {
        UpdateRun run;
        const ReleaseInfo release = run.checkedRelease();
        HttpAnswer cut = HttpAnswer::stream(packageSteps(run.package), HttpAnswer::Framing::ContentLength);
        // Here the Content-Length promises 1 MiB and the connection breaks after 300000 bytes, so
        // the transport itself reports the error and the sentence differs from the one for a short
        // body.
        cut.dropAfterBytes = 300000;
        run.routePackage(cut);
        const QString failure = run.downloadFailure(release);
        QVERIFY2(failure.startsWith(QStringLiteral("网络错误: ")), qPrintable(failure));
        QVERIFY(!QFile::exists(run.partialPath()));
        QVERIFY(!QFile::exists(run.packagePath()));
    }

    void aBodyPastThePublishedSizeStopsAtOnce()
    {
        UpdateRun run;
        const ReleaseInfo release = run.checkedRelease();
        // The rest would come a minute later: the failure must not wait for it.
        run.routePackage(HttpAnswer::stream({HttpStep{run.package + "x", 0}, HttpStep{QByteArray(1000, 'y'), 60000}},
                                            HttpAnswer::Framing::CloseDelimited));
        // The wait of 10 seconds is well below the minute before the second write, so a service
        // that read on to the end would run into the timeout.
        const QString failure = run.downloadFailure(release, 10000);
        // Only the beginning and the end are compared. The count between them depends on how the
        // bytes were split into reads.
        QVERIFY2(failure.startsWith(QStringLiteral("下载不完整（")) && failure.endsWith(QStringLiteral(" / 1048576 字节）")),
                 qPrintable(failure));
        QVERIFY(!QFile::exists(run.partialPath()));
        QVERIFY(!QFile::exists(run.packagePath()));
    }

    void withoutAPublishedSizeTheDigestDecides()
    {
        UpdateRun run;
        // Replaces the release document before the check, so the service never learns a size from
        // it.
        run.routeRelease(-1);
        const ReleaseInfo release = run.checkedRelease();
        QCOMPARE(release.packageSize, 0);
        QSignalSpy progress(run.service.get(), &UpdateService::progress);
        QCOMPARE(run.downloadFailure(release), QString());
        // The total still comes out as 1 MiB although the release gave none; the package is sent
        // with a Content-Length.
        QCOMPARE(progress.last().at(1).toLongLong(), kPackageSize);
    }

    void failedRepliesGetTheirSentence_data()
    {
        QTest::addColumn<HttpAnswer>("answer");
        QTest::addColumn<QString>("message");
        QTest::newRow("404") << HttpAnswer::json(404, "{}") << QStringLiteral("没有找到已发布的版本");
        HttpAnswer limited = HttpAnswer::json(403, "{}");
        // A 403 means the request limit only when no requests are left. With 12 left, as in the
        // next row, it is an ordinary HTTP error.
        limited.headers.append({QByteArray("x-ratelimit-remaining"), QByteArray("0")});
        QTest::newRow("rate limit") << limited << QStringLiteral("GitHub 请求次数已达上限，请稍后再试");
        HttpAnswer forbidden = HttpAnswer::json(403, "{}");
        forbidden.headers.append({QByteArray("x-ratelimit-remaining"), QByteArray("12")});
        QTest::newRow("403") << forbidden << QStringLiteral("服务器返回 HTTP 403");
        QTest::newRow("500") << HttpAnswer::json(500, "{}") << QStringLiteral("服务器返回 HTTP 500");
        HttpAnswer stall = HttpAnswer::json(200, "{}");
        // The status and headers arrive but the body does not, so the time limit has to cover the
        // body as well as the connection.
        stall.stallAfterHeaders = true;
        QTest::newRow("stall") << stall << QStringLiteral("连接超时");
    }

    void failedRepliesGetTheirSentence()
    {
        QFETCH(HttpAnswer, answer);
        QFETCH(QString, message);
        UpdateRun run;
        run.server.route(kReleasePath, answer);
        // Short limits, so the stalled row fails after a fraction of a second. The other rows are
        // answered at once.
        run.service->setTimeouts(300, 300, 300);
        QSignalSpy failed(run.service.get(), &UpdateService::failed);
        QSignalSpy checked(run.service.get(), &UpdateService::checked);
        run.service->check();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QCOMPARE(failed.first().first().toString(), message);
        // A failed check must not also deliver a release.
        QCOMPARE(checked.size(), 0);
    }

    void aSlowButSteadyTransferIsNotCut()
    {
        UpdateRun run;
        const ReleaseInfo release = run.checkedRelease();
        run.service->setTimeouts(300, 300, 300);
        // 16 writes 125 ms apart take about two seconds, far longer than the 300 ms limit, while
        // each pause stays below it. The test passes only if arriving data starts the limit again.
        run.routePackage(HttpAnswer::stream(packageSteps(run.package, 125), HttpAnswer::Framing::ContentLength));
        QCOMPARE(run.downloadFailure(release, 20000), QString());
    }

    void checkDuringADownloadCancelsItSilently()
    {
        UpdateRun run;
        const ReleaseInfo release = run.checkedRelease();
        // The first 64 KiB come at once and the rest a minute later, so the download is certain to
        // be under way when check() is called.
        run.routePackage(HttpAnswer::stream({HttpStep{run.package.first(65536), 0}, HttpStep{run.package.sliced(65536), 60000}},
                                            HttpAnswer::Framing::ContentLength));
        QSignalSpy failed(run.service.get(), &UpdateService::failed);
        QSignalSpy downloaded(run.service.get(), &UpdateService::downloaded);
        QSignalSpy checked(run.service.get(), &UpdateService::checked);
        run.service->download(release, run.staging.path());
        // Progress reports are throttled, so the first write is waited for at the server.
        QTRY_VERIFY_WITH_TIMEOUT(run.requested("/blob/" + kPackage.toUtf8()), 10000);
        // The request has been seen, but its first bytes still have to arrive and be written to
        // the ".part" file.
        QTest::qWait(300);
        QVERIFY(QFile::exists(run.partialPath()));
        run.service->check();
        // Looked at without running the event loop in between, so check() itself must have removed
        // the file before it returned.
        QVERIFY(!QFile::exists(run.partialPath()));
        QTRY_COMPARE_WITH_TIMEOUT(checked.size(), 1, 10000);
        // Gives a late signal of the cancelled download time to show up before both counts are
        // checked. The caller asked for something else, so neither a failure nor a result may be
        // reported.
        QTest::qWait(50);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(downloaded.size(), 0);
        QVERIFY(!QFile::exists(run.packagePath()));
    }

    void theReleaseAddressComesFromTheEnvironment()
    {
        qputenv("TMSL_UPDATE_URL", "http://127.0.0.1:1/repos/o/r/releases/latest");
        QCOMPARE(UpdateService::defaultReleaseUrl(), QUrl(QStringLiteral("http://127.0.0.1:1/repos/o/r/releases/latest")));
        // An empty variable counts as none: the address must equal the one used after the variable
        // is removed below.
        qputenv("TMSL_UPDATE_URL", "");
        const QUrl builtIn = UpdateService::defaultReleaseUrl();
        qunsetenv("TMSL_UPDATE_URL");
        QCOMPARE(builtIn, UpdateService::defaultReleaseUrl());
        // The built-in address is checked by its shape only, so changing the repository does not
        // break this test.
        QCOMPARE(builtIn.scheme(), QStringLiteral("https"));
        QVERIFY(builtIn.path().endsWith(QStringLiteral("/releases/latest")));
    }

    void unsafeAddressesAreRefusedBeforeAnyConnection_data()
    {
        QTest::addColumn<QString>("address");
        // Plain http is accepted for the loopback server in the other tests, so it is the host
        // that makes this address unacceptable.
        QTest::newRow("plain http") << QStringLiteral("http://update.test/x-linux-x64.deb");
        QTest::newRow("file") << QStringLiteral("file:///tmp/x-linux-x64.deb");
    }

    void unsafeAddressesAreRefusedBeforeAnyConnection()
    {
        QFETCH(QString, address);
        UpdateRun run;
        ReleaseInfo release = run.checkedRelease();
        // The checksum address still leads to the loopback server. An unchanged count shows that
        // the package address is judged before even the checksum file is fetched.
        const qsizetype before = run.server.requests().size();
        release.packageUrl = QUrl(address);
        const QString failure = run.downloadFailure(release);
        QVERIFY2(failure.startsWith(QStringLiteral("网络错误: ")) && failure.contains(address), qPrintable(failure));
        QCOMPARE(run.server.requests().size(), before);

        // The address of the release itself is held to the same rule when it comes from the
        // environment.
        qputenv("TMSL_UPDATE_URL", address.toUtf8());
        UpdateService service;
        QSignalSpy failed(&service, &UpdateService::failed);
        service.check();
        // Read straight after check() with no event loop in between, so the refusal is signalled
        // during the call.
        QCOMPARE(failed.size(), 1);
        QVERIFY(failed.first().first().toString().startsWith(QStringLiteral("网络错误: ")));
    }

    void aRedirectToPlainHttpElsewhereIsRefused()
    {
        UpdateRun run;
        // The first address is allowed and only the target is not, so the rule must be applied to
        // redirects too. Names below ".test" are reserved and lead to no real host.
        run.server.route(kReleasePath, HttpAnswer::redirect("http://update.test/latest"));
        QSignalSpy failed(run.service.get(), &UpdateService::failed);
        run.service->check();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        const QString failure = failed.first().first().toString();
        QVERIFY2(failure.startsWith(QStringLiteral("网络错误: ")) && failure.contains(QStringLiteral("update.test")),
                 qPrintable(failure));
    }

    void httpsWorksWithTheTrustedCertificateOnly()
    {
        QTemporaryDir folder;
        QSslConfiguration tls;
        QSslConfiguration trusting;
        QVERIFY(makeLoopbackCertificate(folder.path(), tls, trusting));
        UpdateRun run(std::make_unique<FakeHttpServer>(tls));
        QVERIFY(run.server.baseUrl().startsWith(QStringLiteral("https://")));
        run.service->setSslConfiguration(trusting);
        const ReleaseInfo release = run.checkedRelease();
        QCOMPARE(release.packageName, kPackage);
        QCOMPARE(run.downloadFailure(release), QString());
        QFile file(run.packagePath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), run.package);

        // A second service with the default trust settings. The variable still points at the same
        // server, so the certificate is the only difference and the check must fail.
        UpdateService untrusting;
        untrusting.setProxy(QNetworkProxy::NoProxy);
        QSignalSpy failed(&untrusting, &UpdateService::failed);
        untrusting.check();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        QVERIFY2(failed.first().first().toString().startsWith(QStringLiteral("网络错误: ")),
                 qPrintable(failed.first().first().toString()));
    }

    void aRedirectFromHttpsToHttpIsRefused()
    {
        QTemporaryDir folder;
        QSslConfiguration tls;
        QSslConfiguration trusting;
        QVERIFY(makeLoopbackCertificate(folder.path(), tls, trusting));
        // A loopback server with plain http, which would be accepted as a starting address. Coming
        // from https it is a step down and must be refused.
        FakeHttpServer plain;
        UpdateRun run(std::make_unique<FakeHttpServer>(tls));
        run.service->setSslConfiguration(trusting);
        const QByteArray downgraded = plain.baseUrl().toUtf8() + kReleasePath;
        run.server.route(kReleasePath, HttpAnswer::redirect(downgraded));
        QSignalSpy failed(run.service.get(), &UpdateService::failed);
        run.service->check();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 10000);
        const QString failure = failed.first().first().toString();
        QVERIFY2(failure.startsWith(QStringLiteral("网络错误: ")) && failure.contains(QString::fromUtf8(downgraded)),
                 qPrintable(failure));
        // The error text alone could also follow a failed request; an empty list proves that the
        // plain server was not contacted.
        QVERIFY(plain.requests().isEmpty());
    }

    void aPathThatCannotBeWrittenIsNamed()
    {
        UpdateRun run;
        const ReleaseInfo release = run.checkedRelease();
        // A folder where the ".part" should go: it cannot be opened as a file.
        QVERIFY(QDir().mkpath(run.partialPath()));
        // The sentence names the ".part" path, the file that could not be opened, with the
        // platform's separators.
        QCOMPARE(run.downloadFailure(release),
                 QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(run.partialPath())));
        // rmdir() removes only an empty folder, so this also shows that nothing was written into
        // it.
        QVERIFY(QDir().rmdir(run.partialPath()));
        // A folder with content at the package path: the verified ".part" cannot take its place.
        QVERIFY(QDir().mkpath(run.packagePath() + QStringLiteral("/inside")));
        // This time the download and the digest are fine and only the final rename fails, so the
        // sentence names the package path.
        QCOMPARE(run.downloadFailure(release),
                 QStringLiteral("无法写入 %1").arg(QDir::toNativeSeparators(run.packagePath())));
        // The verified ".part" is deleted as well, while the folder that stood in the way is left
        // alone.
        QVERIFY(!QFile::exists(run.partialPath()));
        QVERIFY(QFileInfo(run.packagePath()).isDir());
    }

    void aReleaseWithoutPackageOrChecksumIsRefused_data()
    {
        QTest::addColumn<bool>("withPackage");
        QTest::newRow("no package") << false;
        QTest::newRow("no checksum") << true;
    }

    void aReleaseWithoutPackageOrChecksumIsRefused()
    {
        QFETCH(bool, withPackage);
        UpdateRun run;
        ReleaseInfo release = run.checkedRelease();
        // Cleared in both rows. The second row keeps the package address, so a package without a
        // checksum is refused just like a missing one.
        release.checksumUrl = QUrl();
        if (!withPackage)
            release.packageUrl = QUrl();
        QCOMPARE(run.downloadFailure(release), QStringLiteral("这个版本没有适用于本平台的安装包"));
        // A fresh release with both addresses intact, so that the name alone is the reason for the
        // next refusal.
        release = run.checkedRelease();
        // Joined to the staging folder, "../" would place the package one level above it. Such a
        // name is refused with the same sentence as a missing package.
        release.packageName = QStringLiteral("../") + kPackage;
        QCOMPARE(run.downloadFailure(release), QStringLiteral("这个版本没有适用于本平台的安装包"));
    }
};

TMSL_TEST_GUILESS_MAIN(TestUpdateService)
#include "tst_update_service.moc"
