// TamselRuntime end to end: the built program runs a project for its screenshot against real
// peers on loopback.
#include "tests/player/player_process.h"
#include "tests/support/test_main.h"

#include <QDirIterator>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QTest>
#include <QUuid>

using namespace tmsl::test;

namespace {

// Every file below the folder, as paths relative to it.
QStringList filesBelow(const QString &folder)
{
    QStringList files;
    QDirIterator it(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(folder).relativeFilePath(it.next()));
    return files;
}

} // namespace

class TstPlayerE2e : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // The appName names the settings and alarm folders; one that climbs out of them stays inside.
    void anAppNameCannotMoveFilesOutOfTheirFolders()
    {
        PlayerSandbox box;
        const QString unique = QStringLiteral("tmsl-") + QUuid::createUuid().toString(QUuid::Id128);
        const QString appName = QStringLiteral("../../../") + unique + QStringLiteral("/evil");
        const QJsonObject logic{
            {"points", QJsonArray{QJsonObject{{"name", "p"}, {"initialValue", 1}}}},
            {"alarms", QJsonArray{QJsonObject{{"id", "A1"}, {"text", "过温"}, {"level", 3}, {"condition", "T['p'] > 0"}}}}};
        QVERIFY(box.writeJson("work/evil.qdsn",
                              QJsonObject{{"version", "1.5"},
                                          {"appName", appName},
                                          {"canvas", QJsonObject{{"width", 300}, {"height", 200}}},
                                          {"widgets", QJsonArray()},
                                          {"logic", logic}}));
        const PlayerResult result = box.run({"--screenshot", "shot.png", "evil.qdsn"});
        QCOMPARE(result.code, 0);
        QCOMPARE(QString::fromUtf8(result.out), QStringLiteral("saved shot.png\n"));

        // The alarm history is under the data folder, in the name made safe.
        const QStringList written = filesBelow(box.dataHome());
        QVERIFY2(!written.isEmpty(), "no alarm history written");
        for (const QString &file : written)
            QVERIFY2(file.startsWith(QStringLiteral("Tamsel/_.._.._") + unique + QStringLiteral("_evil/alarms/")),
                     qPrintable(file));
        // Nothing reached a folder the raw name would have led to.
        for (const QString &base : {box.dataHome(), box.configHome(), box.path("work")}) {
            for (const QString &climb : {QStringLiteral("/Tamsel/../../../"), QStringLiteral("/../../../"),
                                         QStringLiteral("/Tamsel/../../"), QStringLiteral("/../../")}) {
                const QString escaped = QDir::cleanPath(base + climb + unique);
                QVERIFY2(!QFileInfo::exists(escaped), qPrintable(escaped));
            }
        }
    }
};

TMSL_TEST_MAIN(TstPlayerE2e)
#include "tst_player_e2e.moc"
