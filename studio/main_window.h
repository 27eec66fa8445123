#pragma once

// The designer's one top-level window: a kit navigation window with the design, project data,
// preview and settings pages and the recent, export and help commands. It owns the pages and the
// update controller and connects every signal that crosses from one page to another; it also keeps
// the title, guards closing and opens project files dropped on it. The application export it
// starts lives in main_window_export.cpp.

#include "kit/window/lumora_window.h"

#include <QSize>
#include <QString>

class QAction;
class QMimeData;

namespace tmsl {

class DesignerPage;
class PreviewPage;
class ProjectDataPage;
class SettingsPage;
class UpdateController;
class Project;

// The window's first size on a screen with this available area: 92 % of each side, rounded half
// away from zero, at most 1440 x 900.
QSize initialWindowSize(const QSize &available);
// Never more than the window's first size, so a small screen can still hold the whole window.
QSize minimumWindowSize(const QSize &initial);
// The first URL that is a local, existing regular file whose name ends in ".qdsn" in any case;
// empty when the data names none.
QString droppedProjectPath(const QMimeData *data);

class MainWindow : public LumoraQt::LumoraWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
    // Cuts the pages' signals to the window and folds a floating data window back before the
    // pages go.
    ~MainWindow() override;

    // Opens the file in the design page, which asks about unsaved changes and reports the result.
    void openProject(const QString &path);
    // Asks for a folder and packs the current design there as a standalone application on a worker
    // thread behind a modal progress dialog; at once does nothing while an export runs.
    void exportApplication();
    // "%1 — Tamsel Studio" with the design page's display name.
    void updateTitle();

    DesignerPage *designPage() const { return m_designPage; }
    ProjectDataPage *dataPage() const { return m_dataPage; }
    PreviewPage *previewPage() const { return m_previewPage; }
    SettingsPage *settingsPage() const { return m_settingsPage; }
    UpdateController *updateController() const { return m_updateController; }
    QAction *helpAction() const { return m_helpAction; }
    QAction *exportAction() const { return m_exportAction; }
    bool isExportRunning() const { return m_exportRunning; }
    bool isRestartingForUpdate() const { return m_restartForUpdate; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;

private:
    void addNavigation();
    void wirePages();
    void placeOnScreen();
    // The dialog's start folder: the last export folder, else the project's, else the desktop.
    QString exportStartFolder(const Project &project) const;
    // False when the project names files outside its folder and the user did not agree to pack them.
    bool confirmOutsideAssets(const Project &project);
    void finishExport(const QString &packagePath, const QString &error, const QString &folder);

    DesignerPage *m_designPage = nullptr;
    ProjectDataPage *m_dataPage = nullptr;
    PreviewPage *m_previewPage = nullptr;
    SettingsPage *m_settingsPage = nullptr;
    UpdateController *m_updateController = nullptr;
    QAction *m_helpAction = nullptr;
    QAction *m_exportAction = nullptr;
    bool m_restartForUpdate = false;
    bool m_exportRunning = false;
};

} // namespace tmsl
