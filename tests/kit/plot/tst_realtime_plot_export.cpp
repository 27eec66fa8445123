// The real-time plot's exports: the CSV bytes of both layouts, the cells and numbers, the save
// dialog and the path made of what was typed, the folder it opens in, the PNG picture, and saves
// that fail half-way or at the start leaving an earlier file as it was.
#include "kit/config.h"
#include "kit/realtime_plot_widget.h"
#include "kit/translator.h"
#include "tests/kit/plot/file_dialog_driver.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/file_bytes.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/test_main.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPointer>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace LumoraQt;
using tmsl::test::fileBytes;
using tmsl::test::writeBytes;

namespace {

using SeriesPoints = QList<QList<QPointF>>;

// A plot whose download folder setting is left alone, but whose platform has no download folder.
class PlotWithoutDownloadLocation : public RealtimePlotWidget {
protected:
    // Overriding this one step lets the home folder fallback be reached on a machine that does
    // have a download folder.
    QString platformDownloadLocation() const override { return QString(); }
};

// Replaces the series the plot starts with.
void fillPlot(RealtimePlotWidget *plot, const QStringList &names, const SeriesPoints &points)
{
    // Without this the starting series would add its own column to the CSV and shift the indexes
    // the tests use.
    plot->clearSeries();
    for (qsizetype index = 0; index < names.size(); ++index) {
        const int series = plot->addSeries(names.at(index));
        // value() gives an empty list when there are more names than point lists, so such a series
        // is added without points. The "names as cells" row relies on this.
        for (const QPointF &point : points.value(index))
            plot->appendPoint(series, point.x(), point.y());
    }
}

QStringList folderEntries(const QString &folder)
{
    // Hidden entries are included so that a temporary file with a dot name cannot go unnoticed.
    // Sorting by name keeps comparisons independent of the file system's order.
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

// What the save dialog showed when it opened.
struct DialogSeen {
    QString title;
    QString folder;
    QStringList filters;
    // Read before anything is typed, so it is the name the export itself suggested.
    QString proposedName;
    // True when the dialog was told not to be a native one. The driver depends on that, as it
    // works on Qt's own widgets inside the dialog.
    bool nativeRefused = false;
    // Set later than the other fields, while the dialog is being accepted, and left false when no
    // question comes up.
    bool replaceAsked = false;
};

// Notes the dialog's state, then types the name and accepts, or cancels for a null name.
test::FileDialogDriver *answerDialog(QObject *owner, DialogSeen *seen, const QString &typed)
{
    // The step runs after this function has returned, inside the event loop of the export call.
    // The text is therefore captured by copy, while "seen" is a pointer and must outlive that
    // call.
    auto *driver = new test::FileDialogDriver([seen, typed](QFileDialog *dialog) {
        seen->title = dialog->windowTitle();
        seen->folder = dialog->directory().absolutePath();
        seen->filters = dialog->nameFilters();
        seen->proposedName = test::FileDialogDriver::typedName(dialog);
        seen->nativeRefused = dialog->testOption(QFileDialog::DontUseNativeDialog);
        // Null, not empty, means cancel: QString() rejects the dialog, whereas an empty but
        // non-null text would be typed.
        if (typed.isNull())
            dialog->reject();
        else
            test::FileDialogDriver::typeAndAccept(dialog, typed, &seen->replaceAsked);
    });
    // The tests delete the driver themselves; the parent covers a check that fails and returns
    // before they get there.
    driver->setParent(owner);
    return driver;
}

// The fixed eight bytes that begin a PNG file; the image test compares them with the first eight
// bytes saved.
const QByteArray pngSignature = QByteArray::fromHex("89504e470d0a1a0a");

} // namespace

// The tests share one temporary folder and compare its complete listing, not just the file they
// expect, so a stray temporary file or a wrongly named save makes them fail. The dialog tests
// start a driver first and then call the export, which blocks until the driver has answered.
class TstRealtimePlotExport : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test function and each data row, so a row never sees the files of the one
    // before it.
    void init()
    {
        test::resetKit();
        QVERIFY(m_folder.isValid());
        const QStringList leftovers = folderEntries(m_folder.path());
        for (const QString &entry : leftovers) {
            const QString path = m_folder.filePath(entry);
            // Folders need their own call because QFile::remove() deletes files only; one test
            // leaves subfolders such as "kit" and "xdg" behind.
            QVERIFY(QFileInfo(path).isDir() ? QDir(path).removeRecursively() : QFile::remove(path));
        }
        // Points the exports at the temporary folder, where the dialog then opens and where
        // relative names typed into it end up.
        LumoraConfig::instance()->setDownloadFolder(m_folder.path());
    }

    // Every line ends with "\n", the last included; cells are separated by ";"; no byte-order
    // mark and no "\r" anywhere.
    void csvFilesAreGolden_data()
    {
        // How many points a series may keep; 0 means no limit.
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<SeriesPoints>("points");
        // Indexes of the series to hide after they have been filled.
        QTest::addColumn<QList<int>>("hidden");
        QTest::addColumn<QByteArray>("expected");

        QTest::newRow("one series") << 120000 << QStringList{"Temp"}
                                    << SeriesPoints{{{0, 1.5}, {1, 2}, {2, 2.25}}} << QList<int>{}
                                    << QByteArray("x;Temp\n0;1.5\n1;2\n2;2.25\n");
        // The same points and bytes as the row above, so the storage mode must not show in the
        // file.
        QTest::newRow("one series, unlimited storage")
            << 0 << QStringList{"Temp"} << SeriesPoints{{{0, 1.5}, {1, 2}, {2, 2.25}}} << QList<int>{}
            << QByteArray("x;Temp\n0;1.5\n1;2\n2;2.25\n");
        // x 0 exists only in A and x 1 only in B, so the other cell stays empty but keeps its
        // separator: "0;1;" and "1;;10". Both have x 2 and share a line.
        QTest::newRow("merged, gaps left empty")
            << 120000 << QStringList{"A", "B"} << SeriesPoints{{{0, 1}, {2, 3}}, {{1, 10}, {2, 20}}}
            << QList<int>{} << QByteArray("x;A;B\n0;1;\n1;;10\n2;3;20\n");
        // A has x 5 twice and B once. The first occurrences are paired on one line, and the second
        // line leaves B empty.
        QTest::newRow("merged, one line per repeated x")
            << 120000 << QStringList{"A", "B"} << SeriesPoints{{{5, 1}, {5, 2}}, {{5, 9}}} << QList<int>{}
            << QByteArray("x;A;B\n5;1;9\n5;2;\n");
        // The points are stored as 3, 1, 2 and must come out sorted by x, each with its own value.
        QTest::newRow("grouped, x ascending")
            << 120000 << QStringList{"A"} << SeriesPoints{{{3, 30}, {1, 10}, {2, 20}}} << QList<int>{}
            << QByteArray("x;A\n1;10\n2;20\n3;30\n");
        // The value 3 at x 0 was stored after the point at x 1, yet it joins the other x 0 lines
        // as the third of them. B has a single 7 there, which goes on the first line only.
        QTest::newRow("grouped, repeats spread in stored order")
            << 0 << QStringList{"A", "B"} << SeriesPoints{{{0, 1}, {0, 2}, {1, 5}, {0, 3}}, {{0, 7}, {4, 8}}}
            << QList<int>{} << QByteArray("x;A;B\n0;1;7\n0;2;\n0;3;\n1;5;\n4;;8\n");
        // The header is written even when there is nothing to put under it.
        QTest::newRow("no series") << 120000 << QStringList{} << SeriesPoints{} << QList<int>{} << QByteArray("x\n");
        // A has no points but still gets its column, so columns always match the series list.
        QTest::newRow("series without points")
            << 120000 << QStringList{"A", "B"} << SeriesPoints{{}, {{1, 2}}} << QList<int>{}
            << QByteArray("x;A;B\n1;;2\n");
        QTest::newRow("a hidden series keeps its column")
            << 120000 << QStringList{"A", "B"} << SeriesPoints{{{0, 1}}, {{0, 2}}} << QList<int>{0}
            << QByteArray("x;A;B\n0;1;2\n");
        // With room for three points, the fifth append has pushed out x 0 and x 1.
        QTest::newRow("a bounded ring writes the points it still keeps")
            << 3 << QStringList{"A"} << SeriesPoints{{{0, 0}, {1, 10}, {2, 20}, {3, 30}, {4, 40}}} << QList<int>{}
            << QByteArray("x;A\n2;20\n3;30\n4;40\n");
        // The fourth point pushes out x 9, which leaves 8, 7, 3 from oldest to newest. The file
        // must still ascend, so storage order cannot be used as it is.
        QTest::newRow("a ring whose oldest points are not x-ordered")
            << 3 << QStringList{"A"} << SeriesPoints{{{9, 0}, {8, 1}, {7, 2}, {3, 3}}} << QList<int>{}
            << QByteArray("x;A\n3;3\n7;2\n8;1\n");
        // Pins the number format: exponents have at least two digits, 1e15 is written out while
        // 1e16 is not, and a third gets the 16 digits needed to read the same double back.
        QTest::newRow("numbers")
            << 120000 << QStringList{"A"}
            << SeriesPoints{{{-1e-7, 0.1}, {0, 1e21}, {0.5, 3}, {1e15, -0.5}, {1e16, 1.0 / 3}}} << QList<int>{}
            << QByteArray("x;A\n-1e-07;0.1\n0;1e+21\n0.5;3\n1000000000000000;-0.5\n1e+16;0.3333333333333333\n");
        // A separator, a quote, a line feed or a carriage return makes a cell quoted, with inner
        // quotes doubled. Commas, outer blanks and a leading "=" do not. The escaped bytes at the
        // end are the last name in UTF-8.
        QTest::newRow("names as cells")
            << 120000 << QStringList{"a;b", "say \"hi\"", "two\nlines", "cr\rhere", "a,b", " a ", "=SUM(A1)", "温度"}
            << SeriesPoints{} << QList<int>{}
            << QByteArray("x;\"a;b\";\"say \"\"hi\"\"\";\"two\nlines\";\"cr\rhere\";a,b; a ;=SUM(A1);\xe6\xb8\xa9\xe5\xba\xa6\n");
    }
    void csvFilesAreGolden()
    {
        QFETCH(int, capacity);
        QFETCH(QStringList, names);
        QFETCH(SeriesPoints, points);
        QFETCH(QList<int>, hidden);
        QFETCH(QByteArray, expected);
        RealtimePlotWidget plot;
        // Set before the points are added, so that the limit applies while they arrive.
        plot.setCapacity(capacity);
        fillPlot(&plot, names, points);
        for (const int index : hidden)
            plot.setSeriesVisible(index, false);
        const QString path = m_folder.filePath(QStringLiteral("plot.csv"));
        QVERIFY(plot.writeCsv(path));
        // Compared as raw bytes, because reading in text mode could hide a changed line ending.
        QCOMPARE(fileBytes(path), expected);
        // The target must be alone in the folder, so nothing used during the save may be left
        // beside it.
        QCOMPARE(folderEntries(m_folder.path()), QStringList{"plot.csv"});
    }

    // The target is replaced whole: nothing of a longer earlier file survives behind the text.
    void aSaveReplacesAnEarlierFileWhole()
    {
        const QString path = m_folder.filePath(QStringLiteral("plot.csv"));
        // Far longer than the 8 bytes written next, so a save that only overwrote the start would
        // leave a tail of "z".
        QVERIFY(writeBytes(path, QByteArray(4096, 'z')));
        RealtimePlotWidget plot;
        fillPlot(&plot, {"A"}, {{{1, 2}}});
        QVERIFY(plot.writeCsv(path));
        QCOMPARE(fileBytes(path), QByteArray("x;A\n1;2\n"));
        QCOMPARE(folderEntries(m_folder.path()), QStringList{"plot.csv"});
    }

    // Each failure returns false, keeps the earlier file's bytes and leaves no temporary file.
    void failedCsvSavesKeepTheEarlierFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("limitFileSize");
        // The folder must not be created on the way: the listing at the end expects plot.csv and
        // nothing else.
        QTest::newRow("target in a missing folder") << "missing/plot.csv" << false;
        QTest::newRow("write error half-way") << "plot.csv" << true;
    }
    void failedCsvSavesKeepTheEarlierFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, limitFileSize);
        const QByteArray earlier("x;old\n1;2\n");
        // Written for both rows. In the missing folder row it is not the target, but it still has
        // to survive untouched.
        QVERIFY(writeBytes(m_folder.filePath(QStringLiteral("plot.csv")), earlier));
        RealtimePlotWidget plot;
        // Unlimited storage, so that all 50000 samples are kept and the text grows well past the
        // limit.
        plot.setCapacity(0);
        plot.addSeries(QStringLiteral("A"));
        QList<qreal> values;
        for (int index = 0; index < 50000; ++index)
            values.append(index * 0.001);
        plot.setSamples(0, values); // about 600 kB of text, far past the limit below
        // Starts as true so that the final check passes only if writeCsv() itself returned false.
        bool written = true;
        {
            // Held in an optional so that one row can go without it, and in its own block so that
            // it is gone before the checks read files again.
            std::optional<tmsl::test::FileSizeLimit> limit;
            if (limitFileSize)
                limit.emplace(64 * 1024);
            written = plot.writeCsv(m_folder.filePath(target));
        }
        QVERIFY(!written);
        QCOMPARE(fileBytes(m_folder.filePath(QStringLiteral("plot.csv"))), earlier);
        QCOMPARE(folderEntries(m_folder.path()), QStringList{"plot.csv"});
    }

    // The dialog opens in the export folder with the title and filter of its kind and a
    // time-stamped name; the path is what was typed, trimmed and cleaned, with the suffix ensured.
    void exportCsvSavesUnderTheTypedName_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("suffix added") << "log" << "log.csv";
        // The suffix is recognised regardless of case and kept as typed, so no second ".csv" is
        // added.
        QTest::newRow("suffix in capitals kept") << "log.CSV" << "log.CSV";
        // Another suffix counts as part of the name; it is neither replaced nor refused.
        QTest::newRow("other suffix kept before it") << "data.txt" << "data.txt.csv";
        QTest::newRow("blanks around the name") << "  log  " << "log.csv";
        // Trimming the whole text would leave the blank before ".csv", so the part before the
        // suffix has to be trimmed as well.
        QTest::newRow("blanks before the suffix") << " log .csv" << "log.csv";
        // No folder "a" exists, so the parts must be cancelled out in the text before the path is
        // used.
        QTest::newRow("parent folder parts cleaned") << "a/../b" << "b.csv";
        QTest::newRow("repeated separators cleaned") << "sub/..//./c.csv" << "c.csv";
        // The placeholder stands for the temporary folder, whose path differs between runs; the
        // test fills it in.
        QTest::newRow("absolute path typed") << "@folder@/abs" << "abs.csv";
    }
    void exportCsvSavesUnderTheTypedName()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        typed.replace(QLatin1String("@folder@"), m_folder.path());
        RealtimePlotWidget plot;
        fillPlot(&plot, {"A"}, {{{1, 2}}});
        DialogSeen seen;
        // Must come before exportCsv(), which does not return until the dialog is closed.
        test::FileDialogDriver *driver = answerDialog(this, &seen, typed);
        // The stamp in the name has whole milliseconds, so the window is widened by one on each
        // side.
        const QDateTime before = QDateTime::currentDateTime().addMSecs(-1);
        const bool written = plot.exportCsv();
        const QDateTime after = QDateTime::currentDateTime().addMSecs(1);
        // Tells a dialog that never opened apart from an export that failed after it.
        QVERIFY(driver->seen());
        // Ends the driver's timer, so that it cannot answer a dialog of a later test.
        delete driver;
        QVERIFY(written);
        QCOMPARE(seen.title, QStringLiteral("Save CSV"));
        QCOMPARE(seen.folder, QDir(m_folder.path()).absolutePath());
        QCOMPARE(seen.filters, QStringList{"CSV files (*.csv)"});
        QVERIFY(seen.nativeRefused);
        // The group captures date, time and milliseconds, 8, 6 and 3 digits, in the layout parsed
        // below.
        const QRegularExpressionMatch match =
            QRegularExpression(QStringLiteral("^realtime_plot_(\\d{8}_\\d{6}_\\d{3})\\.csv$")).match(seen.proposedName);
        QVERIFY2(match.hasMatch(), qPrintable(seen.proposedName));
        const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd_HHmmss_zzz"));
        // A stamp that only looked right would pass the pattern; it also has to lie within the
        // duration of this export.
        QVERIFY(stamp >= before && stamp <= after);
        // One entry with exactly this name, so a copy under the name as typed would be noticed
        // too.
        QCOMPARE(folderEntries(m_folder.path()), QStringList{saved});
        QCOMPARE(fileBytes(m_folder.filePath(saved)), QByteArray("x;A\n1;2\n"));
    }

    // The dialog asks whether to replace an existing file; once answered, the export replaces it
    // without asking again.
    void replacingAFileIsAskedOnlyByTheDialog()
    {
        QVERIFY(writeBytes(m_folder.filePath(QStringLiteral("log.csv")), QByteArray(100, 'z')));
        RealtimePlotWidget plot;
        fillPlot(&plot, {"A"}, {{{1, 2}}});
        DialogSeen seen;
        // Only "log" is typed, so the question can come up only if the suffix is already
        // considered while the dialog is accepted. The answerer stops after one question, and a
        // second one would have nobody to answer it.
        test::FileDialogDriver *driver = answerDialog(this, &seen, QStringLiteral("log"));
        const bool written = plot.exportCsv();
        QVERIFY(driver->seen());
        delete driver;
        QVERIFY(written);
        QVERIFY(seen.replaceAsked);
        QCOMPARE(fileBytes(m_folder.filePath(QStringLiteral("log.csv"))), QByteArray("x;A\n1;2\n"));
        QCOMPARE(folderEntries(m_folder.path()), QStringList{"log.csv"});
    }

    // The picture is PNG whatever suffix was typed, the size of the whole widget.
    void exportImageSavesAPng_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved");
        QTest::newRow("suffix added") << "shot" << "shot.png";
        // The image export follows the same rule as the CSV: ".jpg" stays in the name and does not
        // choose the format.
        QTest::newRow("another suffix typed") << "shot.jpg" << "shot.jpg.png";
        QTest::newRow("suffix in capitals kept") << "shot.PNG" << "shot.PNG";
    }
    void exportImageSavesAPng()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        RealtimePlotWidget plot;
        // The plot is never shown, so its size is set by hand, and the picture must match it.
        plot.resize(320, 200);
        fillPlot(&plot, {"A"}, {{{0, 1}, {1, 3}}});
        DialogSeen seen;
        test::FileDialogDriver *driver = answerDialog(this, &seen, typed);
        const bool written = plot.exportImage();
        QVERIFY(driver->seen());
        delete driver;
        QVERIFY(written);
        QCOMPARE(seen.title, QStringLiteral("Save image"));
        QCOMPARE(seen.folder, QDir(m_folder.path()).absolutePath());
        QCOMPARE(seen.filters, QStringList{"PNG images (*.png)"});
        QVERIFY2(QRegularExpression(QStringLiteral("^realtime_plot_\\d{8}_\\d{6}_\\d{3}\\.png$")).match(seen.proposedName).hasMatch(),
                 qPrintable(seen.proposedName));
        QCOMPARE(folderEntries(m_folder.path()), QStringList{saved});
        const QByteArray bytes = fileBytes(m_folder.filePath(saved));
        QCOMPARE(bytes.left(8), pngSignature);
        // The format is named, so data of another kind is not accepted by guessing; it would give
        // a null image and fail the size check.
        const QImage picture = QImage::fromData(bytes, "PNG");
        QCOMPARE(picture.size(), QSize(320, 200));
    }

    void failedImageSavesKeepTheEarlierFile_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("limitFileSize");
        // Becomes missing/shot.png, which does not exist, so no question about replacing comes up.
        QTest::newRow("target in a missing folder") << "missing/shot" << false;
        // Becomes shot.png, which exists: the user agrees to replace it, and only then does the
        // write fail.
        QTest::newRow("write error half-way") << "shot" << true;
    }
    void failedImageSavesKeepTheEarlierFile()
    {
        QFETCH(QString, typed);
        QFETCH(bool, limitFileSize);
        const QByteArray earlier("not a picture");
        QVERIFY(writeBytes(m_folder.filePath(QStringLiteral("shot.png")), earlier));
        RealtimePlotWidget plot;
        plot.resize(320, 200);
        DialogSeen seen;
        test::FileDialogDriver *driver = answerDialog(this, &seen, typed);
        // Starts as true, so only the export's own result can satisfy the check below.
        bool written = true;
        {
            // The kernel refuses writes past 64 bytes, well inside the PNG's first chunks.
            std::optional<tmsl::test::FileSizeLimit> limit;
            // Applied before the export starts, so it is in force when the picture is written
            // after the dialog closes.
            if (limitFileSize)
                limit.emplace(64);
            written = plot.exportImage();
        }
        QVERIFY(driver->seen());
        delete driver;
        QVERIFY(!written);
        // The limited row is also the one whose target exists, so the same flag tells whether the
        // question is expected.
        QCOMPARE(seen.replaceAsked, limitFileSize);
        QCOMPARE(fileBytes(m_folder.filePath(QStringLiteral("shot.png"))), earlier);
        QCOMPARE(folderEntries(m_folder.path()), QStringList{"shot.png"});
    }

    // Cancelling returns false and touches no file.
    void cancellingWritesNothing_data()
    {
        QTest::addColumn<bool>("image");
        QTest::newRow("csv") << false;
        QTest::newRow("image") << true;
    }
    void cancellingWritesNothing()
    {
        QFETCH(bool, image);
        RealtimePlotWidget plot;
        fillPlot(&plot, {"A"}, {{{1, 2}}});
        DialogSeen seen;
        // The null name makes the driver reject the dialog.
        test::FileDialogDriver *driver = answerDialog(this, &seen, QString());
        const bool written = image ? plot.exportImage() : plot.exportCsv();
        QVERIFY(driver->seen());
        delete driver;
        QVERIFY(!written);
        QVERIFY(folderEntries(m_folder.path()).isEmpty());
    }

    // A plot deleted while its dialog runs ends the export without a write or a crash.
    void deletingThePlotDuringTheDialogWritesNothing()
    {
        // A guarded pointer, because the plot is deleted by the driver's step; it turns null then,
        // which is checked below.
        QPointer<RealtimePlotWidget> plot = new RealtimePlotWidget;
        fillPlot(plot, {"A"}, {{{1, 2}}});
        // Built directly instead of through answerDialog(), as the step has to delete the plot
        // after accepting.
        test::FileDialogDriver driver([&plot, this](QFileDialog *dialog) {
            // The name is accepted before the plot goes, so the export has a target at hand and
            // must still write nothing. The path is absolute, inside the folder checked at the
            // end.
            test::FileDialogDriver::typeAndAccept(dialog, m_folder.filePath(QStringLiteral("late")));
            delete plot.data();
        });
        // The plot is destroyed while this call is still running, so after the dialog closes
        // exportCsv() must return without touching its members.
        QVERIFY(!plot->exportCsv());
        QVERIFY(driver.seen());
        QVERIFY(plot.isNull());
        QVERIFY(folderEntries(m_folder.path()).isEmpty());
    }

    // The kit's download folder when it is an existing writable folder, made absolute; else the
    // platform's download folder, existing or not; else the home folder.
    void exportDirectoryFallsBackInOrder_data()
    {
        QTest::addColumn<QString>("kitFolder");
        QTest::addColumn<bool>("platformHasOne");
        QTest::addColumn<QString>("expected");
        // A relative folder is resolved against the current directory, which the test sets to the
        // root; the result must be absolute.
        QTest::newRow("kit folder, relative") << "kit" << true << "@folder@/kit";
        QTest::newRow("kit folder, absolute") << "@folder@/kit" << true << "@folder@/kit";
        // The path exists but is a file, so a check for existence alone would wrongly take it.
        QTest::newRow("kit folder is a file") << "@folder@/file" << true << "@folder@/platform";
        // The expected platform folder does not exist either, yet it is returned as it is, without
        // falling through to home.
        QTest::newRow("kit folder missing") << "@folder@/missing" << true << "@folder@/platform";
        QTest::newRow("kit folder missing, no platform folder") << "@folder@/missing" << false << "@home@";
    }
    void exportDirectoryFallsBackInOrder()
    {
        QFETCH(QString, kitFolder);
        QFETCH(bool, platformHasOne);
        QFETCH(QString, expected);
        const QString root = QDir(m_folder.path()).absolutePath();
        QVERIFY(QDir(root).mkdir(QStringLiteral("kit")));
        QVERIFY(writeBytes(root + QStringLiteral("/file"), "x"));
        // The platform's download folder named by the user's XDG folders; it is never created.
        QVERIFY(QDir(root).mkdir(QStringLiteral("xdg")));
        QVERIFY(writeBytes(root + QStringLiteral("/xdg/user-dirs.dirs"),
                           QStringLiteral("XDG_DOWNLOAD_DIR=\"%1/platform\"\n").arg(root).toUtf8()));
        // Both the value and whether it was set are kept, because qgetenv() returns an empty array
        // for an unset variable and for an empty one.
        const QByteArray previousXdg = qgetenv("XDG_CONFIG_HOME");
        const bool hadXdg = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        // On Linux, QStandardPaths looks for user-dirs.dirs in this folder, which makes the
        // platform's answer predictable.
        qputenv("XDG_CONFIG_HOME", (root + QStringLiteral("/xdg")).toUtf8());
        const QString previousCurrent = QDir::currentPath();
        // Needed by the relative row; the directory belongs to the whole process and is put back
        // below.
        QVERIFY(QDir::setCurrent(root));

        LumoraConfig::instance()->setDownloadFolder(kitFolder.replace(QLatin1String("@folder@"), root));
        RealtimePlotWidget plainPlot;
        PlotWithoutDownloadLocation plotWithout;
        const QString directory = platformHasOne ? plainPlot.exportDirectory() : plotWithout.exportDirectory();
        // path() drops the file name, leaving the folder that the proposed name lies in.
        const QString proposed = QFileInfo(plainPlot.defaultExportPath(QStringLiteral("csv"))).path();

        // The directory and the variable are restored before the comparisons, since a failing
        // QCOMPARE returns at once and would leave later tests with changed process state.
        QDir::setCurrent(previousCurrent);
        if (hadXdg)
            qputenv("XDG_CONFIG_HOME", previousXdg);
        else
            qunsetenv("XDG_CONFIG_HOME");
        expected.replace(QLatin1String("@folder@"), root).replace(QLatin1String("@home@"), QDir::homePath());
        QCOMPARE(directory, expected);
        // The proposal comes from the plain plot, which has a platform folder, so it cannot match
        // the home folder expected by the last row.
        if (platformHasOne)
            QCOMPARE(proposed, expected);
    }

    // The dialog speaks the kit's language.
    void dialogTextsAreTranslated_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<bool>("image");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("filter");
        // Only the words are translated; the pattern in brackets must stay the same for the filter
        // to work.
        QTest::newRow("zh_CN csv") << "zh_CN" << false << "保存 CSV" << "CSV 文件 (*.csv)";
        QTest::newRow("zh_CN image") << "zh_CN" << true << "保存图片" << "PNG 图片 (*.png)";
        QTest::newRow("zh_HK csv") << "zh_HK" << false << "儲存 CSV" << "CSV 檔案 (*.csv)";
        QTest::newRow("zh_HK image") << "zh_HK" << true << "儲存圖片" << "PNG 圖片 (*.png)";
    }
    void dialogTextsAreTranslated()
    {
        QFETCH(QString, locale);
        QFETCH(bool, image);
        QFETCH(QString, title);
        QFETCH(QString, filter);
        // Braces are needed here: with round brackets the line would declare a function taking a
        // QLocale.
        LumoraTranslator translator{QLocale(locale)};
        // An empty translator means that no texts were loaded for the locale; this reports it
        // before the title check would.
        QVERIFY(!translator.isEmpty());
        // Installed before the export builds its dialog, because the texts are looked up at that
        // time.
        QVERIFY(QCoreApplication::installTranslator(&translator));
        RealtimePlotWidget plot;
        DialogSeen seen;
        // Cancels the dialog, as only its texts matter; they were copied into "seen" before it
        // closed.
        test::FileDialogDriver *driver = answerDialog(this, &seen, QString());
        const bool written = image ? plot.exportImage() : plot.exportCsv();
        // Removed ahead of the checks, which may return early, so that the language does not reach
        // past this export.
        QCoreApplication::removeTranslator(&translator);
        QVERIFY(driver->seen());
        delete driver;
        QVERIFY(!written);
        QCOMPARE(seen.title, title);
        QCOMPARE(seen.filters, QStringList{filter});
    }

private:
    // One folder for the whole run, emptied by init() and deleted from disk together with the test
    // object.
    QTemporaryDir m_folder;
};

// The moc file is included below because the Q_OBJECT class is defined in this source file, not in
// a header.
TMSL_TEST_MAIN(TstRealtimePlotExport)

#include "tst_realtime_plot_export.moc"
