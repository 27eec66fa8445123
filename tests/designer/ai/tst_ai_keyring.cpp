/*
 * Starts helper processes and judges them by exit code, so that a key saved by one process has to
 * come back from storage and not from memory. The outer class launches the session class through a
 * script, and both launch the peer class with one test function named on the command line. The
 * peer gets its input from environment variables and reports through its exit code and captured
 * output. Session and peer share the settings file and the credential store, so both set the same
 * organization and application names before they touch either.
 */
#include "designer/ai/ai_config.h"
#include "designer/ai/secret_store.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocalServer>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

// The API key against the platform's credential store: gnome-keyring's Secret Service on a private
// session bus, which tests/support/run-with-keyring.sh starts and stops around AiKeyringSession.
// The scenarios need separate processes, so this program runs itself: AiKeyringSession inside the
// keyring session, AiKeyringPeer for one save or load. Neither is a CTest test of its own. Keys
// never reach the output: checks compare them without printing.

using tmsl::AiConfig;

namespace {

// exitCode stays -1 unless the program ended normally, so a caller that tests for 0 treats a
// failed start, a timeout and a crash alike. For the first two, errors holds the reason and output
// stays empty.
struct ProcessResult {
    int exitCode = -1;
    QByteArray output;
    QByteArray errors;
};

// Blocks until the program has ended or been killed. The 10 seconds allowed for starting are
// counted apart from timeoutMs, which covers only the run itself.
ProcessResult runProcess(const QString &program, const QStringList &arguments,
                         const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment(),
                         int timeoutMs = 60000)
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    ProcessResult result;
    if (!process.waitForStarted(10000)) {
        result.errors = process.errorString().toUtf8();
        return result;
    }
    if (!process.waitForFinished(timeoutMs)) {
        process.kill();
        // Waits for the killed child to go away, because a QProcess should not be destroyed while
        // its program is still running.
        process.waitForFinished();
        result.errors = "timed out";
        return result;
    }
    // QProcess gives a meaningful exit code only after a normal exit, so a crash is mapped to -1
    // here.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.output = process.readAllStandardOutput();
    result.errors = process.readAllStandardError();
    return result;
}

// Runs one function of AiKeyringPeer in a new process of this program and shows its report.
bool runPeer(const char *function, const QProcessEnvironment &environment)
{
    // Naming one function still makes QTest run the peer's initTestCase first, and that is where
    // the environment is read.
    const ProcessResult result = runProcess(QCoreApplication::applicationFilePath(),
                                            {QStringLiteral("AiKeyringPeer"), QString::fromLatin1(function)}, environment);
    if (result.exitCode != 0)
        qInfo().noquote() << "peer" << function << "failed:\n" << result.output << result.errors;
    return result.exitCode == 0;
}

QProcessEnvironment peerEnvironment(const QString &provider, const QString &key)
{
    // Starting from the parent's environment lets a peer launched inside the keyring session
    // inherit that session's bus address.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("TMSL_AI_PEER_PROVIDER"), provider);
    environment.insert(QStringLiteral("TMSL_AI_PEER_KEY"), key);
    return environment;
}

// The secret that secret-tool finds under qtkeychain's attributes for the provider id.
QByteArray keyringSecret(const QString &provider)
{
    // The exit code is dropped: a missing entry or a missing tool gives empty output, which then
    // fails the caller's comparison with the expected key.
    return runProcess(QStringLiteral("secret-tool"),
                      {QStringLiteral("lookup"), QStringLiteral("server"), QStringLiteral("Tamsel Studio"),
                       QStringLiteral("user"), provider})
        .output;
}

QByteArray settingsFileBytes()
{
    // The temporary QSettings only supplies the path, which depends on the names set by
    // nameTheDesigner. Reading raw bytes finds a key under whatever settings entry it was written.
    // A file that can't be opened counts as empty.
    QFile file(QSettings().fileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Must run before the first default-constructed QSettings, which derives its file from these two
// names.
void nameTheDesigner()
{
    QCoreApplication::setOrganizationName(QStringLiteral("Tamsel"));
    QCoreApplication::setApplicationName(QStringLiteral("Tamsel Studio"));
}

} // namespace

// None of these tests calls AiConfig in its own process. Each prepares an environment, starts a
// child and checks how it ended.
class TestAiKeyring : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void keyringScenariosPass();
    void saveIsRefusedWithoutCredentialStore();
    void saveGivesUpOnAStoreThatDoesNotAnswer();
};

void TestAiKeyring::keyringScenariosPass()
{
    const QString script =
        QDir(qEnvironmentVariable("TMSL_TEST_DATA")).absoluteFilePath(QStringLiteral("../support/run-with-keyring.sh"));
    QVERIFY2(QFile::exists(script), qPrintable(script));
    // The session starts several child processes in turn, each with its own limit of up to 60
    // seconds, so the whole run gets 180.
    const ProcessResult result =
        runProcess(script, {QCoreApplication::applicationFilePath(), QStringLiteral("AiKeyringSession")},
                   QProcessEnvironment::systemEnvironment(), 180000);
    qInfo().noquote() << result.output;
    // Exit code 77 means the session could not be set up here and the test is to be skipped, with
    // the reason on standard error. QSKIP returns, so the check for 0 is not reached.
    if (result.exitCode == 77)
        QSKIP(result.errors.trimmed().constData());
    QVERIFY2(result.exitCode == 0, result.errors.constData());
}

void TestAiKeyring::saveIsRefusedWithoutCredentialStore()
{
    // No session bus to find: no address, an empty runtime folder (where GLib looks for "bus") and
    // no display to autolaunch one for.
    QTemporaryDir home;
    QVERIFY(QDir(home.path()).mkpath(QStringLiteral("runtime")));
    QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = peerEnvironment(QStringLiteral("openai"), QStringLiteral("sk-test-1"));
    // The desktop variables go as well, since qtkeychain looks at the desktop to choose a backend.
    // QTKEYCHAIN_BACKEND below then names the backend outright.
    for (const char *name : {"DBUS_SESSION_BUS_ADDRESS", "DISPLAY", "WAYLAND_DISPLAY", "XDG_CURRENT_DESKTOP",
                             "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION"})
        environment.remove(QString::fromLatin1(name));
    // Home, settings and data move into the temporary folder, so the peer starts without saved
    // settings and leaves the user's own alone. runPeer blocks, so the folder outlives the peer.
    environment.insert(QStringLiteral("HOME"), home.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
    environment.insert(QStringLiteral("QTKEYCHAIN_BACKEND"), QStringLiteral("libsecret"));
    QVERIFY(runPeer("saveIsRefused", environment));
}

void TestAiKeyring::saveGivesUpOnAStoreThatDoesNotAnswer()
{
    // A bus socket that takes the connection and never says a word: the job must not wait forever.
    QTemporaryDir home;
    // Nothing accepts or answers while runPeer blocks this thread, yet the system still completes
    // connections to a listening socket. Declared after home, the server closes before its folder
    // is deleted.
    QLocalServer silentBus;
    QVERIFY(silentBus.listen(home.filePath(QStringLiteral("bus"))));
    QProcessEnvironment environment = peerEnvironment(QStringLiteral("openai"), QStringLiteral("sk-test-1"));
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + silentBus.fullServerName());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    // The peer turns this into the store's time limit. Should that limit not work, runProcess
    // kills the peer after 60 seconds and the test fails.
    environment.insert(QStringLiteral("TMSL_AI_PEER_TIMEOUT_MS"), QStringLiteral("1000"));
    environment.insert(QStringLiteral("QTKEYCHAIN_BACKEND"), QStringLiteral("libsecret"));
    for (const char *name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "KDE_SESSION_VERSION"})
        environment.remove(QString::fromLatin1(name));
    QVERIFY(runPeer("saveTimesOut", environment));
}

// Runs inside the keyring session.
class AiKeyringSession : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void keySavedInOneProcessLoadsInAnother();
    void plainLegacyKeyMovesIntoTheKeyring();
};

void AiKeyringSession::initTestCase()
{
    // Without this guard the tests would write to the keyring and settings of whoever started
    // them. A failure in initTestCase keeps QTest from running the other functions.
    QVERIFY2(qEnvironmentVariableIsSet("TMSL_KEYRING_SESSION"), "start it through tests/support/run-with-keyring.sh");
    nameTheDesigner();
}

void AiKeyringSession::keySavedInOneProcessLoadsInAnother()
{
    const QProcessEnvironment environment = peerEnvironment(QStringLiteral("openai"), QStringLiteral("sk-test-1"));
    QVERIFY(runPeer("saveKey", environment));
    QVERIFY(runPeer("loadKey", environment));
    // secret-tool reads the keyring without going through AiConfig, so this shows where the key
    // was stored and not just that load can find it.
    QVERIFY(keyringSecret(QStringLiteral("openai")) == "sk-test-1");
    const QByteArray settings = settingsFileBytes();
    // Shows that the file was really read. Empty bytes would let the next check pass without
    // proving anything.
    QVERIFY(settings.contains("openai"));
    QVERIFY(!settings.contains("sk-test-1"));
}

void AiKeyringSession::plainLegacyKeyMovesIntoTheKeyring()
{
    {
        // The inner scope ends before load is called, so the destructor has written both values to
        // disk by then.
        QSettings settings;
        settings.setValue(QStringLiteral("ai/provider"), QStringLiteral("moonshot"));
        settings.setValue(QStringLiteral("ai/apiKey"), QStringLiteral("sk-legacy-2"));
    }
    // This one load both returns the old key and moves it; the checks below look at what it left
    // behind.
    QVERIFY(AiConfig::load().apiKey == QLatin1String("sk-legacy-2"));
    QVERIFY(keyringSecret(QStringLiteral("moonshot")) == "sk-legacy-2");
    QVERIFY(!QSettings().contains(QStringLiteral("ai/apiKey")));
    QVERIFY(!settingsFileBytes().contains("sk-legacy-2"));

    // The keyring's key wins over a plain one found later.
    QSettings().setValue(QStringLiteral("ai/moonshot/apiKey"), QStringLiteral("sk-plain-3"));
    // The keyring holds sk-legacy-2 and the settings hold sk-plain-3. Load returns the first and
    // deletes the second without copying it over.
    QVERIFY(AiConfig::load().apiKey == QLatin1String("sk-legacy-2"));
    QVERIFY(!QSettings().contains(QStringLiteral("ai/moonshot/apiKey")));
    QVERIFY(!settingsFileBytes().contains("sk-plain-3"));
}

// One save or load in a process of its own; TMSL_AI_PEER_PROVIDER and TMSL_AI_PEER_KEY say which.
class AiKeyringPeer : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void saveKey();
    void loadKey();
    void saveIsRefused();
    void saveTimesOut();

private:
    // initTestCase fills both members and fails on an empty one, so the test functions can rely on
    // them having text.
    QString m_provider;
    QString m_key;
};

void AiKeyringPeer::initTestCase()
{
    nameTheDesigner();
    m_provider = qEnvironmentVariable("TMSL_AI_PEER_PROVIDER");
    m_key = qEnvironmentVariable("TMSL_AI_PEER_KEY");
    QVERIFY(!m_provider.isEmpty());
    QVERIFY(!m_key.isEmpty());
    // Gives 0 when the variable is unset or not a number, and the default store then stays in use.
    // A replacement has to be installed before the first save or load.
    const int timeoutMs = qEnvironmentVariableIntValue("TMSL_AI_PEER_TIMEOUT_MS");
    if (timeoutMs > 0)
        tmsl::installSecretStore(std::make_unique<tmsl::KeychainSecretStore>(timeoutMs));
}

void AiKeyringPeer::saveKey()
{
    AiConfig config;
    config.provider = m_provider;
    config.baseUrl = AiConfig::presetBaseUrl(m_provider);
    config.model = AiConfig::presetModel(m_provider);
    config.apiKey = m_key;
    QString error;
    QVERIFY2(AiConfig::save(config, &error), qPrintable(error));
}

void AiKeyringPeer::loadKey()
{
    const AiConfig config = AiConfig::load();
    QCOMPARE(config.provider, m_provider);
    QVERIFY(config.apiKey == m_key);
}

// Success is inverted here: the process exits with 0 when the save fails in the expected way.
void AiKeyringPeer::saveIsRefused()
{
    AiConfig config;
    config.provider = m_provider;
    config.apiKey = m_key;
    QString error;
    QVERIFY(!AiConfig::save(config, &error));
    qInfo().noquote() << error;
    // Only the start is compared, because the reason after the bracket comes from the credential
    // store and can differ between systems.
    QVERIFY(error.startsWith(QStringLiteral("无法保存 API 密钥：系统凭据存储不可用（")));
    QVERIFY(!error.contains(m_key));
    QVERIFY(!settingsFileBytes().contains(m_key.toUtf8()));
    // A refused save must not leave a key that a later load would pick up.
    QCOMPARE(AiConfig::load().apiKey, QString());
}

void AiKeyringPeer::saveTimesOut()
{
    AiConfig config;
    config.provider = m_provider;
    config.apiKey = m_key;
    QString error;
    QVERIFY(!AiConfig::save(config, &error));
    // The limit of 1000 ms set by the parent appears in the message as 1 second, so changing one
    // means changing the other.
    QCOMPARE(error, QStringLiteral("无法保存 API 密钥：系统凭据存储不可用（系统凭据存储没有在 1 秒内响应）"));
    QVERIFY(!settingsFileBytes().contains(m_key.toUtf8()));
}

// runPeer and the keyring script call rely on the class name, given as the first argument, to
// select one of these three classes in the same executable.
TMSL_TEST_GUILESS_MAIN(TestAiKeyring)
// Started by the test above only, so not registered with CTest.
TMSL_TEST_MAIN_WITH(AiKeyringSession, tmsl::test::TestApplication::Core)
TMSL_TEST_MAIN_WITH(AiKeyringPeer, tmsl::test::TestApplication::Core)
#include "tst_ai_keyring.moc"
