// Gives a frameless top-level widget back the moving and resizing of a framed window: a 5-pixel
// resize band along its edges, the title bar's empty area as move handle, and the matching hover
// cursors. Gestures go to the window system first and are done by hand where it refuses.
#pragma once

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QString>
#include <functional>

class QByteArray;
class QWidget;
class QWindow;

namespace LumoraQt {

class LumoraTitleBar;

enum class FramelessArea {
    NoArea = 0,
    Caption = 1,
    Left = 2,
    Right = 3,
    Top = 4,
    Bottom = 5,
    TopLeft = 6,
    TopRight = 7,
    BottomLeft = 8,
    BottomRight = 9,
};

namespace Private {

// The three questions the kit asks the window system. Tests replace them so that the Wayland
// branch and an accepted gesture can be exercised on any platform; an empty member means the
// real call.
struct WindowSystemHooks {
    std::function<QString()> platformName;
    std::function<bool(QWindow *)> startSystemMove;
    std::function<bool(QWindow *, Qt::Edges)> startSystemResize;
};
void setWindowSystemHooks(const WindowSystemHooks &hooks);
// The application's platform name ("xcb", "offscreen", "wayland-egl" …).
QString windowSystemPlatformName();
// False for a null window or when the window system refuses the gesture.
bool windowSystemStartMove(QWindow *window);
bool windowSystemStartResize(QWindow *window, Qt::Edges edges);

} // namespace Private

// Plain helper owned by each frameless kit window, which forwards its mouse, window-state and
// native events to it. The window is not owned and must outlive the helper.
class FramelessWindowHelper {
public:
    explicit FramelessWindowHelper(QWidget *window);

    // Null allowed; the pointer clears itself when the bar is destroyed.
    void setTitleBar(LumoraTitleBar *titleBar) { m_titleBar = titleBar; }
    LumoraTitleBar *titleBar() const { return m_titleBar.data(); }

    bool isProcessingFramelessAction() const { return m_systemActionActive || m_manualMove || m_manualResize; }
    bool isMaximizedOrFullScreen() const;
    // Null before the window is created natively.
    QWindow *windowHandle() const;
    // This platform handles nothing natively: always false.
    bool handleNativeEvent(const QByteArray &eventType, void *message, qintptr *result);

    // Local point of the window; NoArea everywhere while maximised or full screen.
    FramelessArea hitTestFramelessArea(const QPoint &pos) const;
    // Global position. After it, isProcessingFramelessAction tells the owner to consume the press.
    void handleMousePress(const QPoint &globalPos, Qt::MouseButton button);
    void handleMouseMove(const QPoint &globalPos);
    void handleMouseRelease();
    void handleWindowStateChange() { clearState(); }
    // Local point; the cursor is left alone while maximised, full screen or pressed.
    void updateFramelessCursor(const QPoint &pos);
    void applyManualMove(const QPoint &globalPos);
    // Keeps the minimum size (the opposite edge stays), then clamps into the available geometry
    // of the screen under the cursor, if any. The maximum size is not consulted.
    void applyManualResize(const QPoint &globalPos);

    bool isPressed() const { return m_pressed; }
    bool isSystemActionActive() const { return m_systemActionActive; }
    bool isManualResize() const { return m_manualResize; }
    bool isManualMove() const { return m_manualMove; }
    Qt::Edges edges() const { return m_edges; }
    QPoint pressPosition() const { return m_pressPos; }
    QRect startGeometry() const { return m_startGeometry; }

private:
    void clearState();

    QWidget *m_window;
    QPointer<LumoraTitleBar> m_titleBar;
    bool m_pressed = false;
    bool m_systemActionActive = false;
    bool m_manualResize = false;
    bool m_manualMove = false;
    Qt::Edges m_edges;
    QPoint m_pressPos;
    QRect m_startGeometry;
};

} // namespace LumoraQt
