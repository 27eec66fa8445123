// The export of the current design as a standalone application, started from the window: asking
// for the folder and about replacing a package, then packing on a worker thread while a modal
// progress dialog covers the window.

#include "studio/main_window.h"

#include "core/text/translation.h"
#include "designer/export/export_service.h"
#include "designer/notice/show_info_bar.h"
#include "kit/dialog/message_box.h"
#include "runtime/runtime_context.h"
#include "studio/designer_page.h"
#include "studio/export_progress_dialog.h"
#include "widgets/file_dialogs.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QSettings>
#include <QStandardPaths>
#include <QThread>
#include <QUrl>

#include <memory>

namespace tmsl {

namespace {

const QString kLastExportDirKey = QStringLiteral("studio/lastExportDir");
// Enough to recognise the files; the rest are counted.
constexpr int kListedOutsideAssets = 20;
constexpr int kExportDoneNoticeMs = 4000;
constexpr int kExportFailedNoticeMs = 5000;

// What the worker hands back; written on the worker thread before it finishes, read on the GUI
// thread after.
struct ExportOutcome {
    QString packagePath;
    QString error;
};

// A kit question with the window as parent; true only for the yes button.
bool askYesNo(QWidget *parent, const QString &title, const QString &content, const QString &yesText)
{
    LumoraQt::MessageBox box(title, content, parent);
    box.yesButton()->setText(yesText);
    box.cancelButton()->setText(translated("取消"));
    return box.exec() == QDialog::Accepted;
}

} // namespace

QString MainWindow::exportStartFolder(const Project &project) const
{
    const QString stored = QSettings().value(kLastExportDirKey).toString();
    if (!stored.isEmpty() && QFileInfo(stored).isDir())
        return stored;
    if (!project.filePath.isEmpty())
        return QFileInfo(project.filePath).absolutePath();
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
}

bool MainWindow::confirmOutsideAssets(const Project &project)
{
    const QStringList outside = ExportService::outsideAssets(project);
    if (outside.isEmpty())
        return true;
    QStringList lines = outside.mid(0, kListedOutsideAssets);
    if (outside.size() > kListedOutsideAssets)
        lines.append(translated("…以及另外 %1 个文件").arg(outside.size() - kListedOutsideAssets));
    return askYesNo(this, translated("打包工程文件夹以外的文件？"),
                    translated("以下文件不在工程文件夹中，导出时会被复制进应用包：\n%1").arg(lines.join(u'\n')),
                    translated("仍然导出"));
}

void MainWindow::exportApplication()
{
    if (m_exportRunning)
        return;
    const Project snapshot = m_designPage->snapshot();
    // Files from elsewhere would leave the machine inside the package: only with the user's word.
    if (!confirmOutsideAssets(snapshot))
        return;

    const FileDialogs &dialogs = fileDialogs();
    const QString folder = dialogs.existingFolder
                               ? dialogs.existingFolder(this, translated("选择导出目录"), exportStartFolder(snapshot))
                               : QString();
    if (folder.isEmpty())
        return;
    // Saving the settings file waits for the disk, which the packing is about to keep busy: once
    // the export starts, the worker saves it. The process's other settings objects see the value
    // at once.
    auto lastFolder = std::make_shared<QSettings>();
    lastFolder->setValue(kLastExportDirKey, folder);

    const QString target = ExportService::targetPath(snapshot, folder);
    // A folder or a dangling link in the package's place counts too: the exporter would refuse it.
    const QFileInfo targetInfo(target);
    const bool overwrite = targetInfo.exists() || targetInfo.isSymLink();
    if (overwrite
        && !askYesNo(this, translated("覆盖已有应用？"),
                     translated("“%1”已存在，是否覆盖？").arg(QDir::toNativeSeparators(target)), translated("覆盖")))
        return;

    m_exportRunning = true;
    const ExportService::Appearance appearance = ExportService::currentAppearance();
    auto *dialog = new ExportProgressDialog(snapshot.appName, this);
    // Its style is worked out now, before the worker competes for the processor, rather than
    // when it is first shown.
    dialog->ensurePolished();
    QPointer<ExportProgressDialog> dialogGuard(dialog);

    // The worker owns copies only and never touches a widget or the window.
    auto outcome = std::make_shared<ExportOutcome>();
    QThread *worker = QThread::create([outcome, snapshot, folder, overwrite, appearance, lastFolder]() mutable {
        lastFolder.reset();
        QString error;
        outcome->packagePath = ExportService::exportApplication(snapshot, folder, &error, overwrite, appearance);
        outcome->error = error;
    });
    worker->setObjectName(QStringLiteral("exportWorker"));
    lastFolder->moveToThread(worker);
    lastFolder = nullptr;
    // Owned by the application, so a worker outliving the window is still deleted once done.
    worker->setParent(QCoreApplication::instance());
    connect(worker, &QThread::finished, worker, &QObject::deleteLater);
    // The window is the context: the result arrives queued on its thread and is dropped by Qt once
    // the window is gone.
    connect(worker, &QThread::finished, this, [this, outcome, dialogGuard, folder] {
        if (dialogGuard) {
            dialogGuard->closeAllowed = true;
            dialogGuard->accept();
        }
        finishExport(outcome->packagePath, outcome->error, folder);
    });
    worker->start(QThread::InheritPriority);

    dialog->exec();
}

void MainWindow::finishExport(const QString &packagePath, const QString &error, const QString &folder)
{
    m_exportRunning = false;
    if (packagePath.isEmpty()) {
        showInfoBar(this, translated("导出失败"), error, NotifyType::Error.toString(), kExportFailedNoticeMs);
        return;
    }
    showInfoBar(this, translated("导出完成"), QDir::toNativeSeparators(packagePath), NotifyType::Success.toString(),
                kExportDoneNoticeMs);
    // The folder the user chose, where the package now lies, rather than the archive itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

} // namespace tmsl
