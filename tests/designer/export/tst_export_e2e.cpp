// The built TamselRuntime, exported with a project and unpacked elsewhere, starts through the
// start script and accepts the project.

#include "designer/export/export_internal.h"
#include "designer/export/export_service.h"
#include "player_binary.h"
#include "tests/designer/export/export_fixture.h"
#include "tests/support/test_main.h"

using namespace tmsl;
using namespace tmsl::test;

class TestExportEndToEnd : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void theUnpackedApplicationPassesThePlayersCheck()
    {
        const ExportFixture fixture;
        // The fixture has put its shell script at this path, and QFile::copy refuses to replace an
        // existing file.
        QFile::remove(fixture.playerPath());
        QVERIFY(QFile::copy(QStringLiteral(TMSL_PLAYER_BINARY), fixture.playerPath()));
        QVERIFY(QFile::setPermissions(fixture.playerPath(), kExecutable));
        fixture.setRuntimeList("TamselRuntime\nlicenses\n");

        // Lies in the project folder, so the relative imagePath of the picture node resolves to
        // it.
        QVERIFY(writeImage(fixture.projectFolder() + "/images/pump.png", 64, 48, Qt::darkCyan));
        Project project = fixture.project(QStringLiteral("Line 7 Panel"),
                                          {node("title", "Label", {{"text", "Line 7"}}),
                                           node("picture", "ImageDisplay", {{"imagePath", "images/pump.png"}})});
        QString error;
        const QString archive = ExportService::exportApplication(
            project, fixture.targetFolder(), &error, false,
            ExportService::Appearance{LumoraQt::Theme::Light, QColor(QStringLiteral("#009faa")), QStringLiteral("en_US")});
        QVERIFY2(!archive.isEmpty(), qPrintable(error));

        // Unpacked elsewhere, away from the installation it came from.
        const QString unpacked = fixture.root() + "/target-machine";
        QVERIFY(extractArchive(archive, unpacked));
        // With the installation gone, an unpacked link or path that still led back to it would
        // break the check below.
        QVERIFY(QDir(fixture.playerFolder()).removeRecursively());
        const QString app = unpacked + "/Line 7 Panel";

        QProcess player;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The start script chooses xcb only when this variable is empty and DISPLAY is set, so the
        // value set here reaches the player and no display is needed.
        environment.insert("QT_QPA_PLATFORM", "offscreen");
        player.setProcessEnvironment(environment);
        player.setWorkingDirectory(app);
        // The slash in the program name rules out a search of PATH; the script is meant to be
        // found in the working directory set above.
        player.start("./start.sh", {"--check"});
        QVERIFY(player.waitForFinished(120000));
        // Read before the comparisons so that it can serve as the failure message of the exit
        // check.
        const QByteArray errors = player.readAllStandardError();
        QCOMPARE(player.readAllStandardOutput(), QByteArray("ok: Line 7 Panel\n"));
        // The exit code means something only after a normal exit, so both are tested.
        QVERIFY2(player.exitStatus() == QProcess::NormalExit && player.exitCode() == 0, errors.constData());
    }
};

TMSL_TEST_MAIN(TestExportEndToEnd)
#include "tst_export_e2e.moc"
