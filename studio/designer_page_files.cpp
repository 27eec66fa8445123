// The design page's project files: new, open, save and save as with the unsaved-changes question,
// asset paths that follow a project into another folder, and the recent projects.

#include "studio/designer_page.h"

#include "core/catalog/widget_meta.h"
#include "core/diagnostics/project_diagnostics.h"
#include "designer/canvas/canvas_item.h"
#include "designer/canvas/design_scene.h"
#include "designer/commands/clipboard_document.h"
#include "designer/properties/property_editor.h"
#include "kit/button/button.h"
#include "kit/dialog/message_box.h"
#include "kit/menu/round_menu.h"
#include "widgets/file_dialogs.h"

#include <QAction>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QJsonArray>
#include <QPointer>
#include <QSettings>

namespace tmsl {

namespace {

// Moves the project between the page and disk and keeps the recent list in the settings. Creating
// or opening a project first goes through maybeSave, which may lead into save, and replaces the
// current project only after that agrees. Saving ends in saveTo, which writes a copy first and
// then brings the project, canvas and history into line with the new location. Opened and saved
// paths go to rememberProjectPath, and the recent menu feeds them back into openProject.
const QString recentProjectsKey = QStringLiteral("studio/recentProjects");
const QString lastProjectDirKey = QStringLiteral("studio/lastProjectDir");
constexpr int maxRecentProjects = 10;

QString projectFileFilter()
{
    return DesignerPage::tr("Tamsel 工程 (*.qdsn)");
}

// The cleaned recent list (existing files, no repeats) of these settings, set back when it was not
// clean.
QStringList cleanedRecentProjects(QSettings &settings)
{
    const QStringList stored = settings.value(recentProjectsKey).toStringList();
    QStringList cleaned;
    for (const QString &entry : stored) {
        const QString path = QDir::cleanPath(entry);
        // The first occurrence is kept, so a repeated path holds its most recent place. Cleaning
        // comes before the comparison, so "a/../b.qdsn" and "b.qdsn" count as one.
        if (path.isEmpty() || !QFileInfo(path).isFile() || cleaned.contains(path))
            continue;
        cleaned.append(path);
    }
    if (cleaned != stored)
        settings.setValue(recentProjectsKey, cleaned);
    return cleaned;
}

// The last project folder when it still exists.
QString lastProjectFolder()
{
    // Empty when nothing was stored or the folder has since been removed; callers then fall back
    // to another starting place.
    const QString folder = QSettings().value(lastProjectDirKey).toString();
    return !folder.isEmpty() && QFileInfo(folder).isDir() ? folder : QString();
}

// A relative path re-expressed from one folder to another so that it names the same file.
QString rebasedProjectPath(const QString &path, const QDir &from, const QDir &to)
{
    if (path.isEmpty() || QDir::isAbsolutePath(path))
        return path;
    // For example "img/a.png" moved from /p/one to /p/two becomes "../one/img/a.png". Between
    // Windows drives no relative path exists, and the result is absolute.
    return to.relativeFilePath(from.absoluteFilePath(path));
}

// Works on its own copy of the document. The icon key is written only when it held a path, so a
// document without an icon does not gain an empty one.
QJsonObject rebasedDocument(QJsonObject document, const QDir &from, const QDir &to)
{
    const QLatin1String widgets("widgets");
    const QLatin1String icon("icon");
    document.insert(widgets, rebasedAssets(document.value(widgets).toArray(), from, to));
    const QString iconPath = document.value(icon).toString();
    if (!iconPath.isEmpty())
        document.insert(icon, rebasedProjectPath(iconPath, from, to));
    return document;
}

} // namespace

// True means the caller may replace the project: nothing was unsaved, the save succeeded, or the
// user chose to discard. Cancelling, a failed save and a cancelled file dialog all give false.
bool DesignerPage::maybeSave()
{
    // Emitted before modified is read, because a direct listener may still change the project.
    Q_EMIT finishProjectField();
    if (!modified)
        return true;
    const QString name = project.filePath.isEmpty() ? tr("未命名") : QFileInfo(project.filePath).fileName();
    // exec runs an event loop in which the parent window, and the box with it, can be destroyed.
    // The QPointer then becomes null, and the delete below does nothing.
    QPointer<LumoraQt::MessageBox> box =
        new LumoraQt::MessageBox(tr("保存更改？"), tr("“%1”有未保存的更改。").arg(name), window());
    box->yesButton()->setText(tr("保存"));
    box->cancelButton()->setText(tr("取消"));
    auto *discardButton = new LumoraQt::PushButton(tr("不保存"), box->buttonGroup());
    discardButton->setObjectName(QStringLiteral("discardChangesButton"));
    box->buttonLayout()->insertWidget(1, discardButton, 1, Qt::AlignVCenter);
    bool discard = false;
    // Discarding closes the box with reject, the same result as cancelling, so the flag tells the
    // two apart. Capturing it by reference holds because exec returns before this function's
    // locals go away.
    connect(discardButton, &QPushButton::clicked, box.data(), [&discard, box] {
        discard = true;
        box->reject();
    });
    const int answer = box->exec();
    delete box.data();
    if (answer == QDialog::Accepted)
        return save();
    return discard;
}

bool DesignerPage::newProject()
{
    if (!maybeSave())
        return false;
    Project fresh;
    fresh.appName = tr("上位机");
    load(fresh);
    return true;
}

bool DesignerPage::openProject(const QString &path)
{
    if (!maybeSave())
        return false;
    QString chosen = path;
    if (chosen.isEmpty()) {
        QString start = lastProjectFolder();
        if (start.isEmpty() && !project.filePath.isEmpty())
            start = QFileInfo(project.filePath).absolutePath();
        // The dialogs are replaceable functions; an unset one yields an empty path, which is
        // treated like a cancelled dialog.
        const auto &ask = fileDialogs().openFileName;
        chosen = ask ? ask(this, tr("打开工程"), start, projectFileFilter()) : QString();
        if (chosen.isEmpty())
            return false;
    }
    Project opened;
    QString error;
    // Read into a separate Project, so a file that cannot be loaded leaves the current one
    // untouched.
    if (!Project::loadForEditing(chosen, &opened, &error)) {
        Q_EMIT notify(tr("无法打开工程"), error, true);
        return false;
    }
    // load has said why when the canvas could not be built; the file is then not a recent one.
    if (!load(opened))
        return false;
    rememberProjectPath(opened.filePath);
    Q_EMIT notify(tr("已打开"), QFileInfo(opened.filePath).fileName(), false);
    return true;
}

bool DesignerPage::save()
{
    Q_EMIT finishProjectField();
    return project.filePath.isEmpty() ? saveAs() : saveTo(project.filePath);
}

bool DesignerPage::saveAs()
{
    Q_EMIT finishProjectField();
    // A project that has a file suggests that file. Otherwise the name comes from the application
    // name, such as "上位机.qdsn", placed in the last project folder when that still exists.
    QString suggested = project.filePath;
    if (suggested.isEmpty()) {
        const QString name = project.appName + QStringLiteral(".qdsn");
        const QString folder = lastProjectFolder();
        suggested = folder.isEmpty() ? name : QDir(folder).filePath(name);
    }
    const auto &ask = fileDialogs().saveFileName;
    QString chosen = ask ? ask(this, tr("保存工程"), suggested, projectFileFilter()) : QString();
    if (chosen.isEmpty())
        return false;
    // Only a name without any suffix gets one; "x.json" is the user's choice.
    if (QFileInfo(chosen).suffix().isEmpty())
        chosen += QStringLiteral(".qdsn");
    return saveTo(chosen);
}

// Nothing on the page changes until the file is written. After a failed write the paths, the file
// name and the modified flag are as before, and the caller gets false.
bool DesignerPage::saveTo(const QString &path)
{
    const QString target = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    // Read before project.filePath changes below, since this has to name the old folder.
    const QDir from(project.assetBaseDir());
    const QDir to(QFileInfo(target).absolutePath());
    // Only a change of folder counts. Saving /p/one/a.qdsn as /p/one/b.qdsn keeps relative paths
    // valid, while saving it into /p/two means rewriting them.
    const bool moves = from.absolutePath() != to.absolutePath();

    Project written = snapshot();
    if (moves) {
        written.widgets = rebasedAssets(written.widgets, from, to);
        written.icon = rebasedProjectPath(written.icon, from, to);
    }
    QString error;
    if (!written.saveForEditing(target, &error)) {
        Q_EMIT notify(tr("保存失败"), error, true);
        return false;
    }

    // Has to be worked out before filePath is overwritten; it decides which signal announces the
    // save.
    const bool sameFile = !project.filePath.isEmpty() && target == QDir::cleanPath(project.filePath);
    project.filePath = target;
    written.filePath = target;
    if (moves) {
        project.icon = written.icon;
        // The canvas items hold their own properties, so rebasing the written copy does not reach
        // them.
        const QList<CanvasItem *> items = scene->allItems();
        for (CanvasItem *item : items) {
            if (!item->meta)
                continue;
            // The result is a separate object, so setting item properties during the loop does not
            // disturb the iteration. Values that did not change are not set again.
            const QJsonObject rebased = rebasedAssetProperties(item->meta->type, item->properties, from, to);
            for (auto it = rebased.begin(); it != rebased.end(); ++it)
                if (item->properties.value(it.key()) != it.value())
                    item->setPropertyValue(it.key(), it.value());
        }
    }
    scene->setAssetBaseDir(project.assetBaseDir());
    if (moves) {
        // Undo and redo must keep naming the same files from the new folder.
        for (qsizetype index = 0; index < history.size(); ++index) {
            // The step's source would still hold the old paths, so it is dropped and the rebased
            // document stands alone.
            HistoryStep &step = history[index];
            step.document = rebasedDocument(stepDocument(index), from, to);
            step.source.reset();
        }
        // The editor is cleared first and then given the single selected item again; with none or
        // several selected it stays empty.
        propertyEditor->showItem(nullptr);
        const QList<CanvasItem *> selected = scene->selectedCanvasItems();
        if (selected.size() == 1)
            propertyEditor->showItem(selected.constFirst());
    }
    // The current step takes exactly what was written, in both its forms, and becomes the saved
    // one. This follows the loop above, which would otherwise drop the source set here.
    HistoryStep &savedStep = history[historyIndex];
    savedStep.document = written.toJson(&jsonCache);
    savedStep.documentMade = true;
    savedStep.source = written;
    savedIndex = historyIndex;
    lastLabel.clear();
    setModified(false);
    rememberProjectPath(target);
    if (sameFile)
        Q_EMIT projectRevised();
    else
        Q_EMIT projectChanged(true);
    Q_EMIT notify(tr("已保存"), QFileInfo(target).fileName(), false);
    // Checked after the write, so an incomplete project can still be saved. With three issues the
    // title counts 3, the text shows the first, and the result is still true.
    const QList<ProjectIssue> issues = collectProjectIssues(written);
    if (!issues.isEmpty())
        Q_EMIT warning(tr("已保存工程，仍有 %1 项配置待完善").arg(issues.size()), issues.constFirst().message);
    return true;
}

// Reading can also write: entries whose file is gone are removed from the stored list.
QStringList DesignerPage::loadRecentProjects()
{
    QSettings settings;
    return cleanedRecentProjects(settings);
}

void DesignerPage::rememberProjectPath(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (absolute.isEmpty())
        return;
    // Every write of the settings file waits for the disk: one settings object for the folder and
    // the list (a second one opening the file writes what the first left pending), and values
    // stored already are not set again, so reopening the latest project writes nothing.
    QSettings settings;
    const QString folder = QFileInfo(absolute).absolutePath();
    // A key that was never stored gives an invalid QVariant, which differs from the folder, so the
    // first call writes it.
    if (settings.value(lastProjectDirKey) != QVariant(folder))
        settings.setValue(lastProjectDirKey, folder);
    const QStringList cleaned = cleanedRecentProjects(settings);
    QStringList recent = cleaned;
    // Removing before prepending moves a known path to the front: A, B, C becomes C, A, B when C
    // is remembered. Remembering A leaves the list equal to the cleaned one, and nothing is
    // written.
    recent.removeAll(absolute);
    recent.prepend(absolute);
    while (recent.size() > maxRecentProjects)
        recent.removeLast();
    if (recent != cleaned)
        settings.setValue(recentProjectsKey, recent);
}

void DesignerPage::showRecentProjectsMenu(const QPoint &position)
{
    auto *menu = new LumoraQt::RoundMenu(this);
    menu->setObjectName(QStringLiteral("recentProjectsMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    const QStringList recent = loadRecentProjects();
    for (const QString &path : recent) {
        const QFileInfo info(path);
        // For /work/pump/main.qdsn the entry reads "main.qdsn  (pump)"; the tooltip has the full
        // path for telling similar entries apart.
        QAction *entry = menu->addAction(QStringLiteral("%1  (%2)").arg(info.fileName(), info.absoluteDir().dirName()));
        entry->setToolTip(QDir::toNativeSeparators(path));
        // Opening asks questions in loops of its own; the menu closes and goes first.
        connect(entry, &QAction::triggered, this, [this, path] {
            // The path is captured by value because the list is local to this function. As it is
            // not empty, openProject skips the file dialog.
            QMetaObject::invokeMethod(this, [this, path] { openProject(path); }, Qt::QueuedConnection);
        });
    }
    if (recent.isEmpty()) {
        menu->addAction(tr("暂无最近打开的工程"))->setEnabled(false);
    } else {
        menu->addSeparator();
        // Only the list is removed; the last project folder stays, so file dialogs still start
        // there.
        connect(menu->addAction(tr("清空最近列表")), &QAction::triggered, this,
                [] { QSettings().remove(recentProjectsKey); });
    }
    // A null point stands for "at the cursor". QPoint(0, 0) is also null, so the screen origin
    // cannot be requested.
    menu->exec(position.isNull() ? QCursor::pos() : position, true);
}

} // namespace tmsl
