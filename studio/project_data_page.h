#pragma once

// The main window's "data" page: the project data workspace tied to one design page. Every edit of
// the workspace becomes a step of the design page's undo history, and the workspace reloads after
// every project revision (a hidden one once it is shown or opened). The workspace can float in a
// window of its own beside the designer; the page then shows a placeholder with buttons to bring
// the window up or dock it back.

#include <QPointer>
#include <QString>
#include <QWidget>

class QStackedLayout;

namespace tmsl {

class DesignerPage;
class ProjectLogicWorkspace;

class ProjectDataPage : public QWidget {
    Q_OBJECT
public:
    // The design page may go first: the workspace then sees default projects and its edits are
    // dropped.
    explicit ProjectDataPage(DesignerPage *designPage, QWidget *parent = nullptr);
    // Folds a floating workspace back silently first.
    ~ProjectDataPage() override;

    // Shows the workspace (the floating window, or asks for this page) and opens the tab ("points",
    // "alarms", "frames" or "rules") and the item in it; an empty tab switches no tab.
    void open(const QString &tab, const QString &item);
    // Brings the floating window to the front; nothing while docked.
    void showFloating();
    // Closes the floating window, which puts the workspace back; nothing while docked.
    void dock();
    // Moves the workspace into a window of its own and asks for the design page; while floating it
    // only brings the window up. Nothing once the design page is gone.
    void detach();
    // Puts a floating workspace back and deletes the window without any signal, for a main window
    // that is closing.
    void shutdown();

    ProjectLogicWorkspace *logicWorkspace() const { return workspace; }
    // Null while docked.
    QWidget *floatingDataWindow() const { return floatingWindow.data(); }

Q_SIGNALS:
    void showDesignRequested();
    void showDataRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *buildPlaceholder();
    // Moves the workspace into the target (the floating window or this page) keeping the
    // positions of its scrolled views; the next design change starts a new undo step.
    void moveWorkspace(QWidget *target);
    // Reloads the workspace when a revision came while it was hidden.
    void refreshStaleWorkspace();

    QPointer<DesignerPage> designPage;
    QPointer<QWidget> floatingWindow;
    QStackedLayout *stack = nullptr;
    ProjectLogicWorkspace *workspace = nullptr;
    QWidget *placeholder = nullptr;
    bool workspaceStale = false;
};

} // namespace tmsl
