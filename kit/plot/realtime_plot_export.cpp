// The plot's exports to a CSV file and a PNG image.
#include "kit/config.h"
#include "kit/realtime_plot_widget.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPixmap>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace LumoraQt {

namespace {

// One CSV cell: quoted only when it holds a character that would break the line's structure.
QString csvField(const QString &text)
{
    const bool needsQuotes = text.contains(QLatin1Char(';')) || text.contains(QLatin1Char('"'))
                             || text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
    if (!needsQuotes)
        return text;
    QString quoted = text;
    quoted.replace(QLatin1String("\""), QLatin1String("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

QString plotCsvNumber(double value)
{
    return csvField(QString::number(value, 'g', 16));
}

// One stored point of the grouped layout, in the order the series and their points were walked.
struct PlotCsvEntry {
    double x;
    int series;
    double y;
};

} // namespace

QString RealtimePlotWidget::platformDownloadLocation() const
{
    return QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
}

QString RealtimePlotWidget::exportDirectory() const
{
    const QFileInfo kitFolder(LumoraConfig::instance()->downloadFolder());
    if (kitFolder.isDir() && kitFolder.isWritable())
        return kitFolder.absoluteFilePath();
    const QString platformFolder = platformDownloadLocation();
    if (!platformFolder.isEmpty())
        return platformFolder;
    return QDir::homePath();
}

QString RealtimePlotWidget::defaultExportPath(const QString &suffix) const
{
    // Milliseconds in the stamp, so two exports within one second propose different names.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss_zzz"));
    return QDir(exportDirectory()).filePath(QStringLiteral("realtime_plot_%1.%2").arg(stamp, suffix));
}

QString RealtimePlotWidget::chooseExportPath(const QString &title, const QString &suffix, const QString &filter) const
{
    // The dialog is a child of the plot, so a plot deleted during the nested loop takes the
    // dialog with it; the pointer tells.
    QPointer<QFileDialog> dialog =
        new QFileDialog(const_cast<RealtimePlotWidget *>(this), title, exportDirectory(), filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    dialog->setDefaultSuffix(suffix);
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->selectFile(QFileInfo(defaultExportPath(suffix)).fileName());
    const int result = dialog->exec();
    if (!dialog)
        return QString();
    const QStringList selected = dialog->selectedFiles();
    delete dialog;
    if (result != QDialog::Accepted || selected.isEmpty())
        return QString();
    QString path = QDir::fromNativeSeparators(selected.first().trimmed());
    if (path.isEmpty())
        return QString();
    const QString extension = QStringLiteral(".%1").arg(suffix);
    // The dialog puts its folder before the typed name and its default suffix after it, so
    // blanks typed around the name sit inside the path: they are dropped from the name itself.
    const qsizetype nameStart = path.lastIndexOf(QLatin1Char('/')) + 1;
    QString name = path.mid(nameStart);
    QString typedExtension;
    if (name.endsWith(extension, Qt::CaseInsensitive)) {
        typedExtension = name.right(extension.size());
        name.chop(extension.size());
    }
    name = name.trimmed();
    if (name.isEmpty())
        return QString();
    path = path.left(nameStart) + name + (typedExtension.isEmpty() ? extension : typedExtension);
    return QDir::cleanPath(path);
}

bool RealtimePlotWidget::finishCsv(QTextStream &stream, QFileDevice &file)
{
    stream.flush();
    // The file's own buffer too: a write error it still holds would otherwise surface only in
    // the commit, which may replace the target regardless.
    file.flush();
    return stream.status() == QTextStream::Ok && file.error() == QFileDevice::NoError;
}

bool RealtimePlotWidget::exportCsv()
{
    const QString path = chooseExportPath(tr("Save CSV"), QStringLiteral("csv"), tr("CSV files (*.csv)"));
    if (path.isEmpty())
        return false;
    return writeCsv(path);
}

bool RealtimePlotWidget::exportImage()
{
    const QString path = chooseExportPath(tr("Save image"), QStringLiteral("png"), tr("PNG images (*.png)"));
    if (path.isEmpty())
        return false;
    const QPixmap picture = grab();
    // Written beside the target and renamed over it, so a failed save keeps an earlier file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (!picture.save(&file, "PNG") || !file.flush() || file.error() != QFileDevice::NoError) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool RealtimePlotWidget::writeCsv(const QString &path) const
{
    // Written beside the target and renamed over it only at the end: a failure half-way leaves
    // neither a truncated file nor a lost earlier one.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream stream(&file);
    stream.setEncoding(QStringConverter::Utf8);
    stream.setGenerateByteOrderMark(false);

    const int seriesTotal = int(m_series.size());
    QString line = QStringLiteral("x");
    for (int index = 0; index < seriesTotal; ++index) {
        const QString &name = m_series.at(index).name;
        line += QLatin1Char(';');
        line += csvField(name.isEmpty() ? QStringLiteral("Series %1").arg(index + 1) : name);
    }
    line += QLatin1Char('\n');
    stream << line;

    // A write error stops the walk: nothing written after it could be kept.
    const auto writeLine = [&stream, &line] {
        line += QLatin1Char('\n');
        stream << line;
        return stream.status() == QTextStream::Ok;
    };

    const bool allOrdered = std::all_of(m_series.cbegin(), m_series.cend(),
                                        [](const PlotSeries &series) { return series.xOrdered; });
    if (allOrdered) {
        // Merged: one read position per series; each line takes the smallest unread x and the
        // y of every series whose next point has exactly that x.
        std::vector<int> next(size_t(seriesTotal), 0);
        for (;;) {
            bool found = false;
            double smallest = 0.0;
            for (int index = 0; index < seriesTotal; ++index) {
                if (next[size_t(index)] >= m_series.at(index).count)
                    continue;
                const double x = pointAt(index, next[size_t(index)]).x();
                if (!found || x < smallest) {
                    smallest = x;
                    found = true;
                }
            }
            if (!found)
                break;
            line = plotCsvNumber(smallest);
            for (int index = 0; index < seriesTotal; ++index) {
                line += QLatin1Char(';');
                int &position = next[size_t(index)];
                if (position >= m_series.at(index).count)
                    continue;
                const QPointF point = pointAt(index, position);
                if (point.x() == smallest) {
                    line += plotCsvNumber(point.y());
                    ++position;
                }
            }
            if (!writeLine())
                break;
        }
    } else {
        // Grouped: every point walked series by series, oldest first, then stably sorted by x,
        // so each run of one x holds each series' values contiguous and in stored order. Flat
        // entries of 24 bytes instead of a map of lists keep 8 × 120,000 points near 23 MB.
        std::vector<PlotCsvEntry> entries;
        qsizetype total = 0;
        for (const PlotSeries &series : m_series)
            total += series.count;
        entries.reserve(size_t(total));
        for (int index = 0; index < seriesTotal; ++index) {
            const int count = m_series.at(index).count;
            for (int logical = 0; logical < count; ++logical) {
                const QPointF point = pointAt(index, logical);
                entries.push_back({point.x(), index, point.y()});
            }
        }
        std::stable_sort(entries.begin(), entries.end(),
                         [](const PlotCsvEntry &left, const PlotCsvEntry &right) { return left.x < right.x; });

        // Per series, where its values start inside the current run and how many there are.
        std::vector<size_t> runStart(size_t(seriesTotal), 0);
        std::vector<int> runCount(size_t(seriesTotal), 0);
        bool failed = false;
        for (size_t first = 0; first < entries.size() && !failed;) {
            size_t end = first;
            while (end < entries.size() && entries[end].x == entries[first].x)
                ++end;
            std::fill(runCount.begin(), runCount.end(), 0);
            for (size_t at = first; at < end; ++at) {
                const size_t series = size_t(entries[at].series);
                if (runCount[series]++ == 0)
                    runStart[series] = at;
            }
            const int lines = *std::max_element(runCount.cbegin(), runCount.cend());
            const QString xText = plotCsvNumber(entries[first].x);
            for (int row = 0; row < lines; ++row) {
                line = xText;
                for (int index = 0; index < seriesTotal; ++index) {
                    line += QLatin1Char(';');
                    if (row < runCount[size_t(index)])
                        line += plotCsvNumber(entries[runStart[size_t(index)] + size_t(row)].y);
                }
                if (!writeLine()) {
                    failed = true;
                    break;
                }
            }
            first = end;
        }
    }

    if (!finishCsv(stream, file)) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

} // namespace LumoraQt
