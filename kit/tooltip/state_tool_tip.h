// A small accent card in the top-right corner of a parent that reports a running task: a turning
// sync icon, a title and a content line. Marked done, it shows the completed icon and one second
// later fades out and deletes itself. Cards in one parent stack downwards.
#pragma once

#include <QLabel>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

class QGraphicsOpacityEffect;
class QPropertyAnimation;

namespace LumoraQt {

class StateCloseButton : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(bool isPressed READ isPressed)
    Q_PROPERTY(bool isEnter READ isEnter)
public:
    explicit StateCloseButton(QWidget *parent = nullptr);

    bool isPressed() const { return m_pressed; }
    bool isEnter() const { return m_hovered; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void enterEvent(QEnterEvent *event) override;
    void leaveEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    bool m_pressed = false;
    bool m_hovered = false;
};

// Title and content are shown as plain text: callers pass task and device names.
class StateToolTip : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString content READ content WRITE setContent)
    Q_PROPERTY(bool done READ isDone WRITE setDone)
    Q_PROPERTY(int rotateAngle READ rotateAngle WRITE setRotateAngle)
    Q_PROPERTY(int deltaAngle READ deltaAngle WRITE setDeltaAngle)
public:
    StateToolTip(const QString &title, const QString &content, QWidget *parent = nullptr);

    // A card placed in the first free slot of the parent, shown and raised.
    static StateToolTip *showIn(QWidget *parent, const QString &title, const QString &content);

    QString title() const { return m_titleLabel->text(); }
    QString content() const { return m_contentLabel->text(); }
    bool isDone() const { return m_done; }
    int rotateAngle() const { return m_rotateAngle; }
    int deltaAngle() const { return m_deltaAngle; }
    QLabel *titleLabel() const { return m_titleLabel; }
    QLabel *contentLabel() const { return m_contentLabel; }
    StateCloseButton *closeButton() const { return m_closeButton; }
    QTimer *rotateTimer() { return &m_rotateTimer; }
    QPropertyAnimation *fadeAnimation() const { return m_fadeAnimation; }

    // Ten slots 16 px apart below y 50 at the parent's right edge; a slot is taken when a visible
    // direct child covers its corner. All taken: the first. No parent: (0, 0).
    QPoint suitablePosition(QWidget *parent) const;

public Q_SLOTS:
    void setTitle(const QString &title);
    void setContent(const QString &content);
    void setState(bool done = false) { setDone(done); }
    // Done: the card fades out after 1 s and deletes itself; back to busy before that cancels it.
    void setDone(bool done = true);
    // Kept within 0..359.
    void setRotateAngle(int angle);
    void setDeltaAngle(int angle) { m_deltaAngle = angle; }
    void rotateTick();
    void fadeOut();

Q_SIGNALS:
    void closedSignal();
    void doneChanged(bool done);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void initLayout();

    QLabel *m_titleLabel = nullptr;
    QLabel *m_contentLabel = nullptr;
    StateCloseButton *m_closeButton = nullptr;
    QGraphicsOpacityEffect *m_opacityEffect = nullptr;
    QPropertyAnimation *m_fadeAnimation = nullptr;
    QTimer m_rotateTimer;
    bool m_done = false;
    int m_rotateAngle = 0;
    int m_deltaAngle = 20;
};

} // namespace LumoraQt
