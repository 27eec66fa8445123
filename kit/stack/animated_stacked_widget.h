// Page stacks that animate the change of page on the pages themselves: a slide (pop-up) and a
// cross-fade (opacity).
#pragma once

#include <QEasingCurve>
#include <QList>
#include <QPointer>
#include <QStackedWidget>

class QPropertyAnimation;

namespace LumoraQt {

// The slide of one page: its offsets and its own animation of "pos" (a child of the stack;
// null in the records animationInfos() makes up for pages that never slid).
struct PopUpAniInfo {
    QWidget *widget = nullptr;
    int deltaX = 0;
    int deltaY = 76;
    QPropertyAnimation *animation = nullptr;
};

// The new page slides in from its offsets (pop in), or the current page slides away by them
// (pop out). A change while one runs completes the running one first.
class PopUpAniStackedWidget : public QStackedWidget {
    Q_OBJECT
    Q_PROPERTY(bool animationEnabled READ isAnimationEnabled WRITE setAnimationEnabled)
public:
    explicit PopUpAniStackedWidget(QWidget *parent = nullptr);
    ~PopUpAniStackedWidget() override;

    // The index QStackedWidget gives; -1 for a null page.
    int addWidget(QWidget *widget, int deltaX = 0, int deltaY = 76);
    void removeWidget(QWidget *widget);
    bool isAnimationEnabled() const { return m_animationEnabled; }
    // One record per page in page order; pages without one count as offsets (0, 76).
    QList<PopUpAniInfo> animationInfos() const;
    // The page being switched to, -1 when idle.
    int nextIndex() const { return m_nextIndex; }

Q_SIGNALS:
    void aniFinished();
    void aniStart();

public Q_SLOTS:
    void setAnimationEnabled(bool enabled);
    // The current index, -1 and count() or more are ignored without a signal. With animation
    // off the page changes at once, also without a signal.
    void setCurrentIndex(int index, bool needPopOut = false, bool showNextWidgetDirectly = true, int duration = 250,
                         QEasingCurve::Type easingCurve = QEasingCurve::OutQuad);
    // A page not in the stack is ignored.
    void setCurrentWidget(QWidget *widget, bool needPopOut = false, bool showNextWidgetDirectly = true,
                          int duration = 250, QEasingCurve::Type easingCurve = QEasingCurve::OutQuad);
    void onAnimationFinished();

private:
    int animationInfoIndex(const QWidget *widget) const;
    PopUpAniInfo &ensureAnimationInfo(QWidget *widget);
    void setupAnimation(QPropertyAnimation *animation, const QPoint &start, const QPoint &end, int duration,
                        QEasingCurve::Type easingCurve);
    void onWidgetRemoved(int index);

    QList<PopUpAniInfo> m_animationInfos;
    bool m_animationEnabled = true;
    int m_nextIndex = -1;
    QPropertyAnimation *m_currentAnimation = nullptr;
};

// A 220 ms linear cross-fade through an opacity effect: forward the new page fades in, back
// the old page fades out over the new one. A page that carries a graphics effect of its own is
// never animated; the stack then switches at once.
class OpacityAniStackedWidget : public QStackedWidget {
    Q_OBJECT
public:
    explicit OpacityAniStackedWidget(QWidget *parent = nullptr);

    // -1 for a null page, on which QStackedWidget would crash.
    int addWidget(QWidget *widget) { return widget ? QStackedWidget::addWidget(widget) : -1; }
    int insertWidget(int index, QWidget *widget) { return widget ? QStackedWidget::insertWidget(index, widget) : -1; }
    // A running fade completes first.
    void removeWidget(QWidget *widget);
    int nextIndex() const { return m_nextIndex; }

public Q_SLOTS:
    // The current index, negative or count() or more are ignored.
    void setCurrentIndex(int index);
    void setCurrentWidget(QWidget *widget);
    void onAnimationFinished();

private:
    void finishAnimation();

    int m_nextIndex = -1;
    QPointer<QWidget> m_animatedWidget;
    QPointer<QPropertyAnimation> m_animation;
};

} // namespace LumoraQt
