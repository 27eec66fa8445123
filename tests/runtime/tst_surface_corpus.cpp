// Every project of the project-checks fuzz corpus (loaded, or taken apart when it does not load) is built on a surface for a check
// run and stopped again, under the sanitizers of the test build.
#include "core/document/project.h"
#include "runtime/runtime_context.h"
#include "runtime/runtime_surface.h"
#include "tests/support/test_main.h"
#include "tests/support/test_support.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace tmsl;

class TestSurfaceCorpus : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void everyCorpusProjectBuildsForACheck_data()
    {
        QTest::addColumn<QString>("path");
        const QDir corpus(test::testDataDir(__FILE__) + QStringLiteral("/../../fuzz/corpus/project_checks"));
        const QStringList files = corpus.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!files.isEmpty(), qPrintable(corpus.absolutePath()));
        // The fuzzer's own inputs are mostly not JSON at all; the surface sees only documents.
        for (const QString &file : files) {
            QFile input(corpus.filePath(file));
            if (input.open(QIODevice::ReadOnly) && QJsonDocument::fromJson(input.readAll()).isObject())
                QTest::newRow(qPrintable(file)) << corpus.filePath(file);
        }
    }
    void everyCorpusProjectBuildsForACheck()
    {
        QFETCH(QString, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject object = QJsonDocument::fromJson(file.readAll()).object();
        Project project;
        QString error;
        // The corpus holds fragments the loader refuses; the surface takes their parts as they are.
        if (!Project::fromJson(object, &project, &error) && !Project::fromJsonForEditing(object, &project)) {
            project = Project();
            project.widgets = object.value(QStringLiteral("widgets")).toArray();
            project.logic = object.value(QStringLiteral("logic")).toObject();
            project.enumTables = object.value(QStringLiteral("enumTables")).toObject();
            project.bitProfiles = object.value(QStringLiteral("bitProfiles")).toObject();
        }
        RuntimeSurface surface;
        surface.build(project, false);
        QVERIFY(!surface.context()->isActive());
        QCOMPARE(surface.size(), QSize(project.canvasWidth, project.canvasHeight));
        surface.build(project, false);
        surface.clear();
        QVERIFY(surface.widgets().isEmpty());
    }
};

TMSL_TEST_MAIN(TestSurfaceCorpus)
#include "tst_surface_corpus.moc"
