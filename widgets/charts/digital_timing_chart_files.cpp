// The file side of the timing chart: the export menu, the full export of the run, recordings read
// back for display, and the automatic CSV export written row by row while the project runs.

#include "widgets/charts/digital_timing_chart.h"

#include "core/pointmap/chart_file.h"
#include "core/text/translation.h"
#include "kit/button/button.h"
#include "kit/menu/checkable_menu.h"
#include "runtime/app_dialog.h"
#include "runtime/runtime_context.h"
#include "widgets/charts/digital_timing_widget.h"
#include "widgets/file_dialogs.h"

#include <QAction>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QUrl>
#include <QUuid>

namespace tmsl {

bool DigitalTimingChartWidget::running() const
{
    RuntimeContext *runtime = context();
    return runtime && runtime->isActive();
}

void DigitalTimingChartWidget::notifyFailure(const QString &title, const QString &text)
{
    if (RuntimeContext *runtime = context())
        runtime->notify(title, text, NotifyType::Error, 2000);
}

void DigitalTimingChartWidget::showExportMenu()
{
    if (!running())
        return;
    // Every nested loop below may end with this widget detached or gone (a design change restarts
    // the preview); each one is followed by a check before anything is written.
    const QPointer<DigitalTimingChartWidget> self(this);
    QPointer<LumoraQt::CheckableMenu> menu = new LumoraQt::CheckableMenu(this);
    QAction *full = menu->addAction(translated("导出完整时序数据…"));
    full->setEnabled(history.count() > 0);
    QAction *automatic = menu->addCheckableAction(translated("自动导出 CSV"), autoExport);
    QAction *folder = menu->addAction(translated("打开导出目录"));
    folder->setEnabled(!exportDirectory.isEmpty());
    QAction *chosen = menu->execAndWait(exportButton->mapToGlobal(QPoint(0, exportButton->height())), true,
                                        LumoraQt::MenuAnimationType::DropDown);
    enum class Choice { None, Full, Automatic, Folder } choice = Choice::None;
    if (chosen && chosen == full)
        choice = Choice::Full;
    else if (chosen && chosen == automatic)
        choice = Choice::Automatic;
    else if (chosen && chosen == folder)
        choice = Choice::Folder;
    delete menu.data();
    if (!self || !running())
        return;

    switch (choice) {
    case Choice::None:
        return;
    case Choice::Full: {
        const auto ask = fileDialogs().saveFileNameWithFilter;
        if (!ask)
            return;
        QString chosenFilter;
        QString path = ask(visibleWindow(this), translated("导出时序数据"), QString(),
                           translated("CSV文件 (*.csv);;JSON文件 (*.json)"), &chosenFilter);
        if (!self || !running() || path.isEmpty())
            return;
        if (QFileInfo(path).suffix().isEmpty()) {
            const bool json = chosenFilter.contains(QLatin1StringView("*.json"));
            path += json ? QStringLiteral(".json") : QStringLiteral(".csv");
        }
        QString error;
        if (!saveHistory(path, &error))
            notifyFailure(translated("时序数据导出失败"), error);
        return;
    }
    case Choice::Automatic: {
        if (autoExport) {
            autoExport = false;
            saveViewPreference(QStringLiteral("timingAutoExport"), false);
            stopAutoExport();
            return;
        }
        const auto ask = fileDialogs().existingFolder;
        if (!ask)
            return;
        const QString chosenFolder = ask(visibleWindow(this), translated("选择时序自动导出目录"), exportDirectory);
        if (!self || !running() || chosenFolder.isEmpty())
            return;
        exportDirectory = chosenFolder;
        saveViewPreference(QStringLiteral("timingExportDirectory"), exportDirectory);
        autoExport = true;
        startAutoExport();
        // A failed start has switched it off and said so already.
        if (autoExportFile.isOpen())
            saveViewPreference(QStringLiteral("timingAutoExport"), true);
        return;
    }
    case Choice::Folder:
        openExportDirectory();
        return;
    }
}

void DigitalTimingChartWidget::openExportDirectory()
{
    // The path comes from a stored preference: anything but an existing folder could start a
    // program through the desktop's opener.
    if (exportDirectory.isEmpty() || !QFileInfo(exportDirectory).isDir())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(exportDirectory));
}

bool DigitalTimingChartWidget::saveHistory(const QString &path, QString *error) const
{
    QString reason;
    if (saveTimingRecording(path, history, channelNames, elapsed(), &reason))
        return true;
    if (reason.isEmpty())
        reason = translated("无法读取曲线历史");
    if (error)
        *error = reason;
    return false;
}

void DigitalTimingChartWidget::openRecording()
{
    if (!running())
        return;
    const auto ask = fileDialogs().openFileName;
    if (!ask)
        return;
    const QPointer<DigitalTimingChartWidget> self(this);
    const QString path = ask(visibleWindow(this), translated("导入时序数据"), QString(),
                             translated("时序文件 (*.csv *.json);;CSV文件 (*.csv);;JSON文件 (*.json)"));
    if (!self || !running() || path.isEmpty())
        return;
    QString error;
    if (!loadHistory(path, &error))
        notifyFailure(translated("时序数据导入失败"), error);
}

bool DigitalTimingChartWidget::loadHistory(const QString &path, QString *error)
{
    QString reason;
    std::optional<TimingRecording> recording;
    // Regular files only, and the size checked before reading: a pipe would block here and a huge
    // file would be read whole before the reader refused it.
    const QFileInfo info(path);
    if (info.exists() && (!info.isFile() || info.size() > kMaxChartFileBytes)) {
        reason = translated("无法读取曲线历史");
    } else if (const std::optional<QByteArray> bytes = readChartFileBytes(path, &reason)) {
        recording = readTimingRecording(*bytes, chartFileFormat(path), &reason);
    }
    if (!recording) {
        if (reason.isEmpty())
            reason = translated("无法读取曲线历史");
        if (error)
            *error = reason;
        return false;
    }
    recordingChannelMask = 0xFFFFFFFFu;
    recordingName = info.fileName();
    plot->setRecording(std::move(recording));
    // The full export concerns the live run, which stays hidden meanwhile.
    exportButton->setEnabled(false);
    updateChannels();
    updateRefreshTimer();
    return true;
}

QString DigitalTimingChartWidget::autoExportFileName()
{
    return QStringLiteral("timing-%1-%2.csv")
        .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss-zzz")),
             QUuid::createUuid().toString(QUuid::Id128).left(8));
}

QByteArray DigitalTimingChartWidget::presentRow() const
{
    return timingCsvRow(nextSample(), int(autoExportColumns));
}

void DigitalTimingChartWidget::startAutoExport()
{
    if (autoExportFile.isOpen())
        return;
    if (exportDirectory.isEmpty()) {
        // Never a file relative to the working folder.
        autoExportFailed(translated("未选择自动导出目录"));
        return;
    }
    const QString name = autoExportNamer ? autoExportNamer() : autoExportFileName();
    autoExportFile.setFileName(QDir(exportDirectory).filePath(name));
    // A new file only: an existing one is never overwritten or appended to. Unbuffered, so a row
    // that cannot be written fails at once with the system's reason, not at a later flush.
    if (!autoExportFile.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        autoExportFailed(autoExportFile.errorString());
        return;
    }
    autoExportColumns = channelNames.size();
    writeAutoExport(timingCsvHeader(channelNames) + presentRow());
    if (autoExportFile.isOpen())
        autoExportFlushTimer.start();
    updateReadout();
}

void DigitalTimingChartWidget::writeAutoExport(const QByteArray &bytes)
{
    if (!autoExportFile.isOpen())
        return;
    // A short write sets no reason; writing the rest gives the system's one (disk full, file too large).
    for (qsizetype done = 0; done < bytes.size();) {
        const qint64 written = autoExportFile.write(bytes.constData() + done, bytes.size() - done);
        if (written <= 0) {
            autoExportFailed(autoExportFile.errorString());
            return;
        }
        done += qsizetype(written);
    }
}

void DigitalTimingChartWidget::flushAutoExport()
{
    if (autoExportFile.isOpen() && !autoExportFile.flush())
        autoExportFailed(autoExportFile.errorString());
}

void DigitalTimingChartWidget::stopAutoExport()
{
    if (!autoExportFile.isOpen())
        return;
    autoExportFlushTimer.stop();
    writeAutoExport(presentRow());
    flushAutoExport();
    // A failure above has closed it already.
    if (autoExportFile.isOpen())
        autoExportFile.close();
    updateReadout();
}

void DigitalTimingChartWidget::autoExportFailed(const QString &reason)
{
    autoExportFlushTimer.stop();
    autoExportFile.close();
    autoExport = false;
    saveViewPreference(QStringLiteral("timingAutoExport"), false);
    notifyFailure(translated("时序自动导出已停止"), reason);
    updateReadout();
}

} // namespace tmsl
