// The caption strip of every frameless kit window: the window's icon and title on the left, the
// minimise, maximise-or-restore and close buttons at the top right. It follows the top-level
// window it sits in and moves it when its empty area or its labels are dragged.
#pragma once

#include <QFrame>
#include <QPointer>

class QLabel;

namespace LumoraQt {

class CaptionLabel;
class TransparentToolButton;

class LumoraTitleBar : public QFrame {
    Q_OBJECT
public:
    // Fixed height 48; the layout margins (16, 0, 0, 0) are the windows' to change. Callers may
    // insert widgets into the layout before its last item, the button column.
    explicit LumoraTitleBar(QWidget *parent = nullptr);

    // The background, the icon and the title; not the three buttons.
    bool isCaptionArea(const QPoint &pos) const;

    CaptionLabel *titleLabel() const { return m_titleLabel; }
    QLabel *iconLabel() const { return m_iconLabel; }
    TransparentToolButton *minimizeButton() const;
    TransparentToolButton *maximizeButton() const;
    TransparentToolButton *closeButton() const;
    // The window whose title, icon and state the bar shows; null when none.
    QWidget *followedWindow() const { return m_window.data(); }

public Q_SLOTS:
    // Shown as plain text: window titles come from project files and must not load markup.
    void setTitle(const QString &title);
    void setWindowIcon(const QIcon &icon);
    void updateMaximizeButtonState();
    // Nothing without a top-level window; the button catches up in the next event-loop turn.
    void toggleMaximized();

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void syncWithWindow();
    void retranslateUi();
    QWidget *topLevelWindow() const;

    QPointer<QWidget> m_window;
    CaptionLabel *m_titleLabel = nullptr;
    QLabel *m_iconLabel = nullptr;
    TransparentToolButton *m_minimizeButton = nullptr;
    TransparentToolButton *m_maximizeButton = nullptr;
    TransparentToolButton *m_closeButton = nullptr;
    QPoint m_dragOffset;
    bool m_dragging = false;
};

namespace Private {
// The kind a title-bar button paints: 0 minimise, 1 maximise, 2 restore, 3 close; −1 for any
// other widget.
int titleBarButtonKind(const QWidget *button);
} // namespace Private

} // namespace LumoraQt
