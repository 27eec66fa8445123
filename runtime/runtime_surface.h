#pragma once

#include "core/document/project.h"

#include <QJsonObject>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

namespace tmsl {

class HmiWidget;
class RuntimeContext;

// The canvas a project runs on. It owns the project's runtime context, builds the running widgets
// from the project's widget tree at their stored geometry, attaches them and starts the run; clear
// stops the run in a fixed order and removes every widget. GUI thread only.
//
// clear runs a nested event loop (the flush of pending writes), in which timers and sockets run.
// A clear reached from inside it returns at once, and a build reached from inside it is queued and
// runs once after the outer clear (the latest one wins). Never call clear or build synchronously
// from a signal of one of the surface's own widgets: the sender would be deleted under its emit.
class RuntimeSurface : public QWidget {
    Q_OBJECT
public:
    explicit RuntimeSurface(QWidget *parent = nullptr);
    // Stops the run first, in the order of clear.
    ~RuntimeSurface() override;

    // Clears, then builds the project's widgets. A live build configures the context and the hub,
    // attaches every widget and starts the run; otherwise the bindings are registered against a
    // context without connection cards, so every widget that needs a route shows its problem.
    // Widgets of types the factory does not know are left out with their children.
    void build(const Project &project, bool live);
    // Whether build shows each widget it places (the default). A surface that is never shown (the
    // player's check) or is built hidden and shown afterwards (the player's window) is better off
    // without: showing a widget lays it out and polishes it even while the surface is hidden, and
    // unshown widgets still appear with the surface when it is shown. Their queued polish and layout requests are dropped as each top-level
    // widget is done, since their show does the same.
    void setShowsBuiltWidgets(bool shows) { m_showsBuiltWidgets = shows; }
    // Releases held momentary buttons, stops the run, waits at most 3 s for pending writes,
    // detaches the widgets, closes every link, deletes the widgets and clears the context.
    void clear();
    // The widgets that still exist, in creation order (pre-order of the widget tree).
    QList<HmiWidget *> widgets() const;

    RuntimeContext *context() const { return m_context; }
    const QString &assetFolder() const { return m_assetFolder; }

Q_SIGNALS:
    void notificationRequested(const QString &title, const QString &content, const QString &type, int durationMs);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void buildWidget(const QJsonObject &node, HmiWidget *parent, const QJsonObject &enumTables);
    void runQueuedBuild();

    RuntimeContext *m_context = nullptr;
    QList<QPointer<HmiWidget>> m_widgets;
    QString m_assetFolder;

    bool m_showsBuiltWidgets = true;
    bool m_clearing = false;
    // A build that arrived while clear ran, with its own copy of the project.
    struct QueuedBuild {
        Project project;
        bool live = false;
    };
    std::optional<QueuedBuild> m_queuedBuild;
};

} // namespace tmsl
