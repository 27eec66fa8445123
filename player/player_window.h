#pragma once
// The one window of TamselRuntime: the project's canvas scaled to the window, the data monitor and
// periodic tasks buttons in the title bar and the runtime's notices as info bars.

#include "core/document/project.h"

#include "kit/window/lumora_window.h"

#include <QIcon>
#include <QString>

class QGraphicsView;

namespace tmsl {

class RuntimeSurface;

// The window's icon for the project: its icon file, or the program's logo when the project names
// none or the file cannot be read. Never null.
QIcon playerWindowIcon(const Project &project);

class PlayerWindow : public LumoraQt::LumoraWidget {
    Q_OBJECT
public:
    // Builds the window and the project's widgets. With live set the project runs (connections,
    // bindings, periodic sends, rules) until the window is destroyed; otherwise the widgets are only
    // built and nothing connects. The project is read only here.
    PlayerWindow(const Project &project, QWidget *parent = nullptr, bool live = true);
    ~PlayerWindow() override;

    RuntimeSurface *surface() const { return m_surface; }
    QGraphicsView *canvasView() const { return m_view; }

public Q_SLOTS:
    // An info bar at the top right: "成功", "警告" and "错误" give their style, any other level
    // information; a duration of 0 or less stays 2000 ms.
    void showNotice(const QString &title, const QString &text, const QString &level, int durationMs);

protected:
    // Keeps an open masked dialog above the title bar and the canvas.
    void resizeEvent(QResizeEvent *event) override;

private:
    void addTitleBarButtons(const Project &project);

    RuntimeSurface *m_surface = nullptr;
    QGraphicsView *m_view = nullptr;
};

} // namespace tmsl
