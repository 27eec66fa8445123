#pragma once

// The designer's "preview" page: runs the latest snapshot of the design live on one runtime
// surface kept for the page's lifetime, shows the run state, offers the export, the project data
// monitor and the periodic task list, passes the runtime's notifications to the window and
// reports what the running links observe back to the design page.

#include "core/document/project.h"
#include "core/protocol/data_source.h"
#include "core/protocol/message.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

namespace LumoraQt {
class CaptionLabel;
class PrimaryPushButton;
class PushButton;
class ScrollArea;
} // namespace LumoraQt

namespace tmsl {

class RuntimeSurface;
class WidgetLayerHost;

class PreviewPage : public QWidget {
    Q_OBJECT
public:
    explicit PreviewPage(QWidget *parent = nullptr);
    // Stops a run while the page can still hear what the stopping links report.
    ~PreviewPage() override;

    // Stores a copy; while stopped the idle surface takes the canvas size. A running build and its
    // size are left alone, the next start uses the newest copy.
    void setProject(const Project &project);
    const Project &project() const { return m_project; }

    // Builds the stored project live on the surface and shows the running controls.
    void start();
    // Clears the surface (also when already stopped) and shows the stopped controls.
    void stop();
    // After a design change that does not keep the preview, or before the window closes: a
    // running preview stops and says why; a stopped one is left as it is.
    void invalidate();
    bool isRunning() const { return m_running; }

    // showInfoBar on the page's top-level window.
    void showNotification(const QString &title, const QString &content, const QString &type, int durationMs);

    RuntimeSurface *surface() const { return m_surface; }
    LumoraQt::PrimaryPushButton *runButton() const { return m_runButton; }
    LumoraQt::PushButton *exportButton() const { return m_exportButton; }
    LumoraQt::PushButton *monitorButton() const { return m_monitorButton; }
    LumoraQt::PushButton *periodicTasksButton() const { return m_tasksButton; }
    LumoraQt::CaptionLabel *statusLabel() const { return m_statusLabel; }
    LumoraQt::ScrollArea *scrollArea() const { return m_scrollArea; }

Q_SIGNALS:
    void exportRequested();
    // A peer endpoint seen on the connection card connectionId.
    void endpointObserved(const QString &connectionId, const QString &endpoint);
    // A record decoded on a connection that reads text lines; of the records of one read only
    // the last of each connection, at the end of the read.
    void textSampleObserved(const QString &connectionId, const tmsl::Message &message);
    // The running project asks to save a reading as a data point; passed on unchanged.
    void receivePointRequested(const QJsonObject &binding, const QString &name);

private:
    void showStopped(const QString &status);
    void observeLinks();
    void observeMessage(const Message &message, const DataSource &source);
    // The first record of a connection in a read, kept apart so that the records after it, nearly
    // all of them, run through a short function.
    Q_DECL_COLD_FUNCTION void observeFirstOfRead(const Message &message, const DataSource &source);
    void passSamplesOn();

    Project m_project;
    bool m_running = false;
    // The last record of each line connection in the read under way, in the order they first
    // gave one.
    struct PendingSample {
        QString connectionId;
        Message record;
    };
    // Not implicitly shared: every record of a read walks it, and a list would check for a detach.
    std::vector<PendingSample> m_pendingSamples;
    RuntimeSurface *m_surface = nullptr;
    WidgetLayerHost *m_layerHost = nullptr;
    LumoraQt::PrimaryPushButton *m_runButton = nullptr;
    LumoraQt::PushButton *m_exportButton = nullptr;
    LumoraQt::PushButton *m_monitorButton = nullptr;
    LumoraQt::PushButton *m_tasksButton = nullptr;
    LumoraQt::CaptionLabel *m_statusLabel = nullptr;
    LumoraQt::ScrollArea *m_scrollArea = nullptr;
};

} // namespace tmsl
