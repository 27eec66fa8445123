// The kit's multi-line text widgets: rich text, plain text and a read-only browser, sharing the
// focus underline overlay, smooth scrolling, Control + wheel zoom of read-only content and the
// kit context menu.
#pragma once

#include "kit/scroll/smooth_scroll_delegate.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTextBrowser>
#include <QTextEdit>

namespace LumoraQt {

// A transparent overlay covering its edit that draws a 2.5 px accent underline while the edit
// has focus; mouse events pass through it.
class EditLayer : public QWidget {
public:
    explicit EditLayer(QWidget *edit);

    QWidget *edit() const { return m_edit.data(); }
    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPointer<QWidget> m_edit;
};

namespace Private {
// The font with its size moved by delta: a pixel size stays at least 1, a point size at least
// 1.0; a font with neither comes back unchanged.
QFont zoomedFont(QFont font, int delta);
} // namespace Private

class TextEdit : public QTextEdit {
    Q_OBJECT
    Q_PROPERTY(QWidget *layer READ layer)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)
public:
    explicit TextEdit(QWidget *parent = nullptr);

    QWidget *layer() const { return m_layer; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    // Zoom steps applied to the document's default font; only Control + wheel on a read-only
    // edit changes it, and a font change keeps it.
    int zoom() const { return m_zoom; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_layer = nullptr;
    SmoothScrollDelegate *m_scrollDelegate = nullptr;
    int m_zoom = 0;
    int m_wheelRemainder = 0;

    template <typename Edit>
    friend struct TextEditZoom;
};

class PlainTextEdit : public QPlainTextEdit {
    Q_OBJECT
    Q_PROPERTY(QWidget *layer READ layer)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)
public:
    explicit PlainTextEdit(QWidget *parent = nullptr);

    QWidget *layer() const { return m_layer; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    int zoom() const { return m_zoom; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_layer = nullptr;
    SmoothScrollDelegate *m_scrollDelegate = nullptr;
    int m_zoom = 0;
    int m_wheelRemainder = 0;

    template <typename Edit>
    friend struct TextEditZoom;
};

class TextBrowser : public QTextBrowser {
    Q_OBJECT
    Q_PROPERTY(QWidget *layer READ layer)
    Q_PROPERTY(LumoraQt::SmoothScrollDelegate *scrollDelegate READ scrollDelegate)
public:
    explicit TextBrowser(QWidget *parent = nullptr);

    QWidget *layer() const { return m_layer; }
    SmoothScrollDelegate *scrollDelegate() const { return m_scrollDelegate; }
    int zoom() const { return m_zoom; }

protected:
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    QWidget *m_layer = nullptr;
    SmoothScrollDelegate *m_scrollDelegate = nullptr;
    int m_zoom = 0;
    int m_wheelRemainder = 0;

    template <typename Edit>
    friend struct TextEditZoom;
};

} // namespace LumoraQt
