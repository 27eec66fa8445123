/*
 * Switches stacked pages by animating the page widgets themselves, one class by position and one
 * by opacity. Both note the target in m_nextIndex, start a property animation and let
 * onAnimationFinished make the final QStackedWidget::setCurrentIndex call and clear the state.
 * When the target page is the one that moves or fades in, it becomes current at the start; when
 * the old page leaves, it stays current until the end. A new animated switch first completes the
 * running one, because the current index and the choice of page depend on it.
 */
#include "kit/stack/animated_stacked_widget.h"

#include <QGraphicsOpacityEffect>
#include <QPropertyAnimation>

namespace LumoraQt {

namespace {

constexpr int opacityStackFadeMs = 220;

} // namespace

// ---- PopUpAniStackedWidget ----

PopUpAniStackedWidget::PopUpAniStackedWidget(QWidget *parent)
    : QStackedWidget(parent)
{
    // The signal comes for removeWidget and for a deleted page alike, so one slot keeps the
    // records in step with the pages.
    connect(this, &QStackedWidget::widgetRemoved, this, &PopUpAniStackedWidget::onWidgetRemoved);
}

PopUpAniStackedWidget::~PopUpAniStackedWidget()
{
    // The pages die in the base destructor, when this part of the object is gone already.
    disconnect(this, &QStackedWidget::widgetRemoved, this, &PopUpAniStackedWidget::onWidgetRemoved);
}

int PopUpAniStackedWidget::addWidget(QWidget *widget, int deltaX, int deltaY)
{
    // QStackedWidget crashes on a null page.
    if (!widget)
        return -1;
    const int index = QStackedWidget::addWidget(widget);
    if (index < 0)
        return index;
    // The record may exist already; the offsets are then overwritten and its animation is kept.
    PopUpAniInfo &info = ensureAnimationInfo(widget);
    info.deltaX = deltaX;
    info.deltaY = deltaY;
    return index;
}

// The record is dropped by onWidgetRemoved, which the base call reaches through widgetRemoved.
void PopUpAniStackedWidget::removeWidget(QWidget *widget)
{
    QStackedWidget::removeWidget(widget);
}

QList<PopUpAniInfo> PopUpAniStackedWidget::animationInfos() const
{
    QList<PopUpAniInfo> infos;
    for (int index = 0; index < count(); ++index) {
        QWidget *page = widget(index);
        const int infoIndex = animationInfoIndex(page);
        // A const query creates no animation, so a page without a record gets a temporary one with
        // a null animation.
        infos.append(infoIndex >= 0 ? m_animationInfos.at(infoIndex) : PopUpAniInfo{page, 0, 76, nullptr});
    }
    return infos;
}

int PopUpAniStackedWidget::animationInfoIndex(const QWidget *widget) const
{
    for (int index = 0; index < m_animationInfos.size(); ++index) {
        if (m_animationInfos.at(index).widget == widget)
            return index;
    }
    return -1;
}

// The reference points into m_animationInfos and holds only until the list next changes.
PopUpAniInfo &PopUpAniStackedWidget::ensureAnimationInfo(QWidget *widget)
{
    const int index = animationInfoIndex(widget);
    if (index >= 0)
        return m_animationInfos[index];
    // The stack is the parent, so the animation does not die with its page; onWidgetRemoved
    // deletes it.
    m_animationInfos.append({widget, 0, 76, new QPropertyAnimation(widget, "pos", this)});
    return m_animationInfos.last();
}

// Each page's animation is reused, so all four values are set anew for every slide.
void PopUpAniStackedWidget::setupAnimation(QPropertyAnimation *animation, const QPoint &start, const QPoint &end,
                                           int duration, QEasingCurve::Type easingCurve)
{
    animation->setEasingCurve(easingCurve);
    animation->setDuration(duration);
    animation->setStartValue(start);
    animation->setEndValue(end);
}

// Read at the next setCurrentIndex; a slide already under way keeps running.
void PopUpAniStackedWidget::setAnimationEnabled(bool enabled)
{
    m_animationEnabled = enabled;
}

// QStackedWidget's slot of this name is not virtual, so a call through a base pointer switches
// without a slide.
void PopUpAniStackedWidget::setCurrentIndex(int index, bool needPopOut, bool showNextWidgetDirectly, int duration,
                                            QEasingCurve::Type easingCurve)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    if (!m_animationEnabled) {
        QStackedWidget::setCurrentIndex(index);
        return;
    }
    if (m_currentAnimation && m_currentAnimation->state() == QAbstractAnimation::Running) {
        // Stopping before the end emits no finished signal, so the completion step is called by
        // hand.
        m_currentAnimation->stop();
        onAnimationFinished();
    }

    m_nextIndex = index;
    QWidget *nextPage = widget(index);
    QWidget *currentPage = currentWidget();
    // Copies, not references: the second ensureAnimationInfo call may append to the list and move
    // its records.
    const PopUpAniInfo nextInfo = ensureAnimationInfo(nextPage);
    const PopUpAniInfo currentInfo = currentPage ? ensureAnimationInfo(currentPage) : PopUpAniInfo{};
    if (!needPopOut || !currentPage) {
        m_currentAnimation = nextInfo.animation;
        // The offsets count from where the page stands, but the slide ends at y 0. A page at (0,
        // 0) with offsets (0, 76) starts at (0, 76) and moves up to (0, 0).
        const QPoint position = nextPage->pos();
        setupAnimation(m_currentAnimation, position + QPoint(nextInfo.deltaX, nextInfo.deltaY),
                       QPoint(position.x(), 0), duration, easingCurve);
        // Current at once, so the page moves while it is visible.
        QStackedWidget::setCurrentIndex(index);
    } else {
        // The old page remains current while it moves away; the index changes only in
        // onAnimationFinished. With offsets (0, 76) a page at (0, 0) ends at (0, 76).
        m_currentAnimation = currentInfo.animation;
        const QPoint position = currentPage->pos();
        setupAnimation(m_currentAnimation, position, position + QPoint(currentInfo.deltaX, currentInfo.deltaY),
                       duration, easingCurve);
        nextPage->setVisible(showNextWidgetDirectly);
    }
    // The animation object is reused, so an earlier connection is cut first; otherwise
    // onAnimationFinished could run more than once per slide.
    disconnect(m_currentAnimation, nullptr, this, nullptr);
    connect(m_currentAnimation, &QAbstractAnimation::finished, this, &PopUpAniStackedWidget::onAnimationFinished);
    m_currentAnimation->start();
    Q_EMIT aniStart();
}

void PopUpAniStackedWidget::setCurrentWidget(QWidget *widget, bool needPopOut, bool showNextWidgetDirectly,
                                             int duration, QEasingCurve::Type easingCurve)
{
    setCurrentIndex(indexOf(widget), needPopOut, showNextWidgetDirectly, duration, easingCurve);
}

void PopUpAniStackedWidget::onAnimationFinished()
{
    if (m_currentAnimation)
        disconnect(m_currentAnimation, nullptr, this, nullptr);
    // After a pop in the page is current already and this changes nothing; after a pop out this is
    // the real switch. The range check covers a target that was removed meanwhile and left -1.
    if (m_nextIndex >= 0 && m_nextIndex < count())
        QStackedWidget::setCurrentIndex(m_nextIndex);
    // Cleared before the signal, so a receiver sees an idle stack and may start the next switch.
    m_currentAnimation = nullptr;
    m_nextIndex = -1;
    Q_EMIT aniFinished();
}

// Drops the records of pages no longer in the stack and corrects the target of a running switch.
// The scan goes backwards so that removeAt does not shift records still to be visited.
void PopUpAniStackedWidget::onWidgetRemoved(int index)
{
    // Also reached when a page is deleted: its record holds a dangling pointer that is only
    // compared, never used.
    for (int infoIndex = int(m_animationInfos.size()) - 1; infoIndex >= 0; --infoIndex) {
        // A copy, because the animation is still needed after the record has left the list.
        const PopUpAniInfo info = m_animationInfos.at(infoIndex);
        if (indexOf(info.widget) >= 0)
            continue;
        m_animationInfos.removeAt(infoIndex);
        // The removed page was the one sliding: the switch is dropped, and the connection is cut
        // first so that stopping cannot complete it.
        if (info.animation == m_currentAnimation && m_currentAnimation) {
            disconnect(m_currentAnimation, nullptr, this, nullptr);
            m_currentAnimation->stop();
            m_currentAnimation = nullptr;
            m_nextIndex = -1;
        }
        delete info.animation;
    }
    // Pages behind the removed one move down by one: with target 3, removing page 1 makes it 2,
    // and removing page 3 itself makes it -1.
    if (index == m_nextIndex)
        m_nextIndex = -1;
    else if (index < m_nextIndex)
        --m_nextIndex;
}

// ---- OpacityAniStackedWidget ----

OpacityAniStackedWidget::OpacityAniStackedWidget(QWidget *parent)
    : QStackedWidget(parent)
{
}

// Picks the page to fade by direction, gives it a temporary opacity effect and animates that;
// onAnimationFinished removes the effect again.
void OpacityAniStackedWidget::setCurrentIndex(int index)
{
    if (index < 0 || index == currentIndex() || index >= count())
        return;
    finishAnimation();

    // Read after finishAnimation, which may change the current index. During a fade from 3 back to
    // 1 the index is still 3; a call for 2 first completes to 1 and then counts as forward.
    const bool forward = currentIndex() < index;
    QWidget *page = forward ? widget(index) : currentWidget();
    // A widget holds one graphics effect and setGraphicsEffect deletes the previous one, so a
    // page's own effect is left alone.
    if (!page || page->graphicsEffect()) {
        QStackedWidget::setCurrentIndex(index);
        return;
    }
    auto *effect = new QGraphicsOpacityEffect(page);
    effect->setOpacity(forward ? 0.0 : 1.0);
    page->setGraphicsEffect(effect);
    m_animatedWidget = page;
    m_nextIndex = index;
    auto *animation = new QPropertyAnimation(effect, "opacity", this);
    animation->setDuration(opacityStackFadeMs);
    animation->setEasingCurve(QEasingCurve::Linear);
    animation->setStartValue(forward ? 0.0 : 1.0);
    animation->setEndValue(forward ? 1.0 : 0.0);
    connect(animation, &QAbstractAnimation::finished, this, &OpacityAniStackedWidget::onAnimationFinished);
    m_animation = animation;
    if (forward) {
        // The effect already stands at opacity 0, so the page does not flash at full strength when
        // it is shown.
        QStackedWidget::setCurrentIndex(index);
    } else {
        // The old page stays on top and fades out over the new one.
        widget(index)->show();
        page->raise();
    }
    // The animation deletes itself once stopped; m_animation is a QPointer and so does not dangle.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void OpacityAniStackedWidget::setCurrentWidget(QWidget *widget)
{
    setCurrentIndex(indexOf(widget));
}

// Cuts the connection, stops and then completes by hand, so the completion runs exactly once.
void OpacityAniStackedWidget::finishAnimation()
{
    if (!m_animation)
        return;
    disconnect(m_animation, nullptr, this, nullptr);
    m_animation->stop();
    onAnimationFinished();
}

void OpacityAniStackedWidget::onAnimationFinished()
{
    // Removing the effect also deletes it, which lets the next fade pass the graphicsEffect check.
    // The QPointer is null if the page was deleted during the fade.
    if (m_animatedWidget)
        m_animatedWidget->setGraphicsEffect(nullptr);
    m_animatedWidget = nullptr;
    m_animation = nullptr;
    // Changes nothing after a forward fade; after a backward one it makes the new page current and
    // hides the old one.
    if (m_nextIndex >= 0 && m_nextIndex < count())
        QStackedWidget::setCurrentIndex(m_nextIndex);
    m_nextIndex = -1;
}

void OpacityAniStackedWidget::removeWidget(QWidget *widget)
{
    // Any page, not only the animated one: removing another page would shift the index the
    // running fade is to end on.
    finishAnimation();
    QStackedWidget::removeWidget(widget);
}

} // namespace LumoraQt
