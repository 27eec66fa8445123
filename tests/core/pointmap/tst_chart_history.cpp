#include "core/pointmap/chart_history.h"
#include "tests/support/file_bytes.h"
#include "tests/support/test_main.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstring>
#include <limits>

using namespace tmsl;
using namespace tmsl::test;

namespace {

// Everything a cursor yields until it ends.
QList<double> drain(const SampleCursor &cursor, qsizetype limit = 1 << 20)
{
    QList<double> values;
    double value = 0.0;
    while (values.size() < limit && cursor(&value))
        values.append(value);
    return values;
}

QByteArray doubleBytes(double value)
{
    QByteArray bytes(8, '\0');
    std::memcpy(bytes.data(), &value, 8);
    return bytes;
}

QList<double> ascending(int count, double from = 0.0)
{
    QList<double> values;
    for (int i = 0; i < count; ++i)
        values.append(from + i * 0.5);
    return values;
}

// Points the temporary folder at a plain file, which can't hold files, for one scope.
class MissingTempFolder {
public:
    MissingTempFolder() : m_saved(qgetenv("TMPDIR"))
    {
        const QString plainFile = m_dir.filePath(QStringLiteral("plain"));
        QFile file(plainFile);
        file.open(QIODevice::WriteOnly);
        qputenv("TMPDIR", plainFile.toLocal8Bit());
    }
    ~MissingTempFolder()
    {
        if (m_saved.isEmpty())
            qunsetenv("TMPDIR");
        else
            qputenv("TMPDIR", m_saved);
    }

private:
    QTemporaryDir m_dir;
    QByteArray m_saved;
};

} // namespace

class TstChartHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void formatFollowsTheExtension_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("format");
        QTest::newRow("json") << QStringLiteral("/tmp/run.json") << int(ChartFileFormat::Json);
        QTest::newRow("Json") << QStringLiteral("run.Json") << int(ChartFileFormat::Json);
        QTest::newRow("JSON") << QStringLiteral("run.JSON") << int(ChartFileFormat::Json);
        QTest::newRow("json.csv") << QStringLiteral("run.json.csv") << int(ChartFileFormat::Csv);
        QTest::newRow("txt") << QStringLiteral("run.txt") << int(ChartFileFormat::Csv);
        QTest::newRow("no extension") << QStringLiteral("run") << int(ChartFileFormat::Csv);
        QTest::newRow("bare json") << QStringLiteral("json") << int(ChartFileFormat::Csv);
    }
    void formatFollowsTheExtension()
    {
        QFETCH(QString, name);
        QFETCH(int, format);
        QCOMPARE(int(chartFileFormat(name)), format);
    }

    void timingLevelsKeepHighWithinKnown()
    {
        TimingLevels levels;
        QCOMPARE(levels.level(1u << 3), std::nullopt);
        levels.setLevel(3, true);
        QCOMPARE(levels.level(1u << 3), std::optional<bool>(true));
        QCOMPARE(levels.known, 1u << 3);
        QCOMPARE(levels.high, 1u << 3);
        levels.setLevel(3, std::nullopt);
        QCOMPARE(levels.known, 0u);
        QCOMPARE(levels.high, 0u);
        levels.setLevel(35, false); // channel 3 again
        QCOMPARE(levels.level(1u << 3), std::optional<bool>(false));
        QCOMPARE(levels.known, 1u << 3);
        QCOMPARE(levels.high, 0u);
        levels.setLevel(31, true);
        QCOMPARE(levels.level(1u << 31), std::optional<bool>(true));
        levels.setLevel(32, true); // channel 0
        QCOMPARE(levels.level(1u), std::optional<bool>(true));
        QCOMPARE(levels.high & ~levels.known, 0u);
    }

    void tailKeepsTheNewestSamples_data()
    {
        QTest::addColumn<int>("maxTail");
        QTest::addColumn<QList<double>>("tail10");
        QTest::addColumn<QList<double>>("tail2");
        QTest::newRow("zero keeps one") << 0 << QList<double>{4} << QList<double>{4};
        QTest::newRow("negative keeps one") << -5 << QList<double>{4} << QList<double>{4};
        QTest::newRow("three") << 3 << QList<double>{2, 3, 4} << QList<double>{3, 4};
        QTest::newRow("roomy") << 100 << QList<double>{1, 2, 3, 4} << QList<double>{3, 4};
    }
    void tailKeepsTheNewestSamples()
    {
        QFETCH(int, maxTail);
        QFETCH(QList<double>, tail10);
        QFETCH(QList<double>, tail2);
        ChartHistory history(maxTail);
        for (double v : {1.0, 2.0, 3.0, 4.0})
            QVERIFY(history.append(v));
        QCOMPARE(history.tail(10), tail10);
        QCOMPARE(history.tail(2), tail2);
        QCOMPARE(history.tail(-1), QList<double>());
        QCOMPARE(history.tail(0), QList<double>());
        QCOMPARE(history.last(), std::optional<double>(4.0));
        QCOMPARE(history.count(), 4);
        QCOMPARE(drain(history.samples()), (QList<double>{1, 2, 3, 4}));
    }

    void nonFiniteSamplesAreRefusedSilently_data()
    {
        QTest::addColumn<double>("value");
        QTest::newRow("nan") << std::numeric_limits<double>::quiet_NaN();
        QTest::newRow("+inf") << std::numeric_limits<double>::infinity();
        QTest::newRow("-inf") << -std::numeric_limits<double>::infinity();
    }
    void nonFiniteSamplesAreRefusedSilently()
    {
        QFETCH(double, value);
        ChartHistory history(10);
        QString error = QStringLiteral("earlier");
        QVERIFY(!history.append(value, &error));
        QCOMPARE(error, QStringLiteral("earlier"));
        QVERIFY(history.fileName().isEmpty());
        QCOMPARE(history.last(), std::nullopt);
        bool failed = false;
        QCOMPARE(drain(history.samples(&failed)), QList<double>());
        QVERIFY(!failed);

        QVERIFY(history.append(7.0));
        QVERIFY(!history.append(value, &error));
        QCOMPARE(history.last(), std::optional<double>(7.0));
        QCOMPARE(drain(history.samples(&failed)), QList<double>{7.0});
        QCOMPARE(fileBytes(history.fileName()), doubleBytes(7.0));
    }

    void historyWithoutSamplesYieldsNothing()
    {
        ChartHistory history(10);
        bool failed = false;
        const SampleCursor cursor = history.samples(&failed);
        double value = 0.0;
        QVERIFY(!cursor(&value));
        QVERIFY(!cursor(&value));
        QVERIFY(!failed);
    }

    void cursorIsASnapshotAndAppendsGoToTheEnd()
    {
        ChartHistory history(10);
        for (double v : {1.0, 2.0, 3.0})
            QVERIFY(history.append(v));
        bool failed = false;
        QCOMPARE(drain(history.samples(&failed)), (QList<double>{1, 2, 3}));
        QVERIFY(history.append(4.0));
        QVERIFY(history.append(5.0));
        history.samples(); // flushes the file
        const QByteArray bytes = fileBytes(history.fileName());
        QCOMPARE(bytes.size(), 40);
        QCOMPARE(bytes.mid(24, 8), doubleBytes(4.0));
        QCOMPARE(bytes.mid(32, 8), doubleBytes(5.0));
        QCOMPARE(drain(history.samples(&failed)), (QList<double>{1, 2, 3, 4, 5}));
        QVERIFY(!failed);
    }

    // Appending while a cursor is part-way used must neither move the cursor's samples nor
    // write over older records.
    void appendsBetweenChunkReadsKeepEveryRecord()
    {
        ChartHistory history(10);
        const QList<double> first = ascending(10000);
        for (double v : first)
            QVERIFY(history.append(v));
        bool failed = false;
        const SampleCursor cursor = history.samples(&failed);
        QCOMPARE(drain(cursor, 100), first.mid(0, 100));
        for (double v : {-1.0, -2.0, -3.0})
            QVERIFY(history.append(v));
        QCOMPARE(drain(cursor, 8192), first.mid(100, 8192));
        QVERIFY(history.append(-4.0)); // now the cursor stands in its second chunk
        QCOMPARE(drain(cursor), first.mid(8292));
        QVERIFY(!failed);
        QCOMPARE(drain(history.samples(&failed)), (first + QList<double>{-1, -2, -3, -4}));
        QVERIFY(!failed);
    }

    void cursorReadsInChunksOf64KiB()
    {
        ChartHistory history(10);
        const QList<double> values = ascending(10000);
        for (double v : values)
            QVERIFY(history.append(v));
        bool failed = false;
        QCOMPARE(drain(history.samples(&failed)), values);
        QVERIFY(!failed);

        // Taking the file away after the first sample leaves exactly the first chunk readable.
        const SampleCursor cut = history.samples(&failed);
        double value = 0.0;
        QVERIFY(cut(&value));
        QVERIFY(QFile::resize(history.fileName(), 0));
        QCOMPARE(drain(cut).size(), 8191);
        QVERIFY(failed);
    }

    void misalignedReadRaisesTheFlag()
    {
        ChartHistory history(10);
        for (double v : ascending(10000))
            QVERIFY(history.append(v));
        bool failed = false;
        const SampleCursor cursor = history.samples(&failed);
        double value = 0.0;
        QVERIFY(cursor(&value));
        QVERIFY(QFile::resize(history.fileName(), 65536 + 12)); // the second chunk has 12 bytes
        QCOMPARE(drain(cursor).size(), 8191);
        QVERIFY(failed);
        QVERIFY(!cursor(&value));
    }

    void cursorOfAClearedOrDroppedHistoryFails()
    {
        bool failed = false;
        SampleCursor orphan;
        {
            ChartHistory history(10);
            QVERIFY(history.append(1.0));
            const SampleCursor cleared = history.samples(&failed);
            history.clear();
            QVERIFY(history.append(2.0)); // a new file the old cursor must not read
            double value = 0.0;
            QVERIFY(!cleared(&value));
            QVERIFY(failed);
            failed = false;
            orphan = history.samples(&failed);
        }
        double value = 0.0;
        QVERIFY(!orphan(&value));
        QVERIFY(failed);
    }

    void clearRemovesTheFile()
    {
        ChartHistory history(5);
        QVERIFY(history.append(1.0));
        const QString first = history.fileName();
        QVERIFY(QFile::exists(first));
        history.clear();
        QVERIFY(!QFile::exists(first));
        QVERIFY(history.fileName().isEmpty());
        QCOMPARE(history.last(), std::nullopt);
        QCOMPARE(history.tail(5), QList<double>());
        QCOMPARE(history.count(), 0);
        QVERIFY(history.append(2.0));
        QVERIFY(QFile::exists(history.fileName()));
        QCOMPARE(drain(history.samples()), QList<double>{2.0});
    }

    void historiesRemoveTheirFilesWhenDestroyed()
    {
        QString chartFile;
        QString timingFile;
        {
            ChartHistory chart(5);
            QVERIFY(chart.append(1.0));
            chartFile = chart.fileName();
            TimingChartHistory timing;
            QVERIFY(timing.append(TimingSample{}));
            timingFile = timing.fileName();
            QVERIFY(QFile::exists(chartFile));
            QVERIFY(QFile::exists(timingFile));
        }
        QVERIFY(!QFile::exists(chartFile));
        QVERIFY(!QFile::exists(timingFile));
    }

    void fileThatCannotBeMadeIsRetried()
    {
        ChartHistory history(5);
        TimingChartHistory timing;
        {
            MissingTempFolder missing;
            QString error;
            QVERIFY(!history.append(1.0, &error));
            QVERIFY(!error.isEmpty());
            QVERIFY(history.fileName().isEmpty());
            QCOMPARE(history.last(), std::nullopt);
            error.clear();
            QVERIFY(!timing.append(TimingSample{}, &error));
            QVERIFY(!error.isEmpty());
            QCOMPARE(timing.count(), 0);
        }
        QVERIFY(history.append(2.0));
        QCOMPARE(drain(history.samples()), QList<double>{2.0});
        QVERIFY(timing.append(TimingSample{}));
        QCOMPARE(timing.count(), 1);
    }

    void timingRecordIsBigEndian()
    {
        TimingChartHistory history;
        TimingSample sample;
        sample.time = 1.5;
        sample.levels.high = 5;
        sample.levels.known = 7;
        QVERIFY(history.append(sample));
        // write() flushes the file and leaves its position at the end of what it read.
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QVERIFY(history.write(&sink, ChartFileFormat::Csv, {QStringLiteral("A")}, 0.0));
        QCOMPARE(fileBytes(history.fileName()).toHex(), QByteArray("3ff80000000000000000000500000007"));

        sample.time = 2.0;
        QVERIFY(history.append(sample));
        QVERIFY(history.write(&sink, ChartFileFormat::Csv, {QStringLiteral("A")}, 0.0));
        const QByteArray bytes = fileBytes(history.fileName());
        QCOMPARE(bytes.size(), 32);
        QCOMPARE(bytes.mid(16).toHex(), QByteArray("40000000000000000000000500000007"));
        QCOMPARE(history.count(), 2);

        const QString path = history.fileName();
        history.clear();
        QVERIFY(!QFile::exists(path));
        QCOMPARE(history.count(), 0);
    }
};

TMSL_TEST_APPLESS_MAIN(TstChartHistory)
#include "tst_chart_history.moc"
