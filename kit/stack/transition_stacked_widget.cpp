/*
 * Switches stacked pages with composed transitions, largely played on pictures of the pages
 * instead of the pages themselves. TransitionStackedWidget runs the sequence: setCurrentIndex
 * completes any running transition, setupTransitionAnimation fills the shared parallel group, and
 * the group's end leads to onAnimationFinished. The two subclasses supply only the setup step, and
 * they leave the stack's current index alone. The index changes at the end, when the snapshots are
 * hidden, the group is emptied and the target page is put at full size.
 */
#include "kit/stack/transition_stacked_widget.h"

#include "kit/style_sheet.h"

#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QParallelAnimationGroup>
#include <QPauseAnimation>
#include <QPixmap>
#include <QPropertyAnimation>
#include <QSequentialAnimationGroup>

namespace LumoraQt {

namespace {

// The curve starts at (0, 0) by definition and ends at (1, 1); the two arguments are the control
// points between.
QEasingCurve transitionBezier(const QPointF &first, const QPointF &second)
{
    QEasingCurve curve(QEasingCurve::BezierSpline);
    curve.addCubicBezierSegment(first, second, QPointF(1.0, 1.0));
    return curve;
}

// Fast start, long soft landing.
QEasingCurve transitionDecelerate()
{
    // At about 24 % of the time the value has covered about 84 % of the way.
    return transitionBezier(QPointF(0.1, 0.9), QPointF(0.2, 1.0));
}

// Slow start, fast end: a page leaving.
QEasingCurve transitionAccelerate()
{
    // At about 76 % of the time the value has covered only about 31 % of the way.
    return transitionBezier(QPointF(0.7, 0.0), QPointF(1.0, 0.5));
}

// Starts evenly and then climbs steeply: about 56 % of the way is done after 19 % of the time.
QEasingCurve transitionFade()
{
    return transitionBezier(QPointF(0.17, 0.17), QPointF(0.0, 1.0));
}

// Starts flat, then jumps ahead: half the way is done after about 17 % of the time.
QEasingCurve transitionBackZoom()
{
    return transitionBezier(QPointF(0.12, 0.0), QPointF(0.0, 1.0));
}

// The target is the graphics effect, not the label, since a widget has no "opacity" property.
QPropertyAnimation *opacityAnimation(QObject *target, int duration, double start, double end,
                                     const QEasingCurve &easing, QObject *parent)
{
    auto *animation = new QPropertyAnimation(target, "opacity", parent);
    animation->setDuration(duration);
    animation->setEasingCurve(easing);
    animation->setStartValue(start);
    animation->setEndValue(end);
    return animation;
}

// Changes position and size together, which on a label with scaled contents zooms its picture.
QPropertyAnimation *geometryAnimation(QWidget *target, int duration, const QRect &start, const QRect &end,
                                      const QEasingCurve &easing, QObject *parent)
{
    auto *animation = new QPropertyAnimation(target, "geometry", parent);
    animation->setDuration(duration);
    animation->setStartValue(start);
    animation->setEndValue(end);
    animation->setEasingCurve(easing);
    return animation;
}

QPropertyAnimation *posAnimation(QWidget *target, int duration, const QPoint &start, const QPoint &end,
                                 const QEasingCurve &easing, QObject *parent)
{
    auto *animation = new QPropertyAnimation(target, "pos", parent);
    animation->setDuration(duration);
    animation->setStartValue(start);
    animation->setEndValue(end);
    animation->setEasingCurve(easing);
    return animation;
}

// The unchecked cast holds only for labels from createSnapshotLabel, which gives each one an
// opacity effect.
QGraphicsOpacityEffect *transitionOpacityEffect(QLabel *label)
{
    return static_cast<QGraphicsOpacityEffect *>(label->graphicsEffect());
}

// The stack's rectangle scaled by k about its centre, in whole pixels.
QRect transitionScaledRect(const QSize &size, double scale)
{
    // For 800 × 600, scale 0.94 gives 752 × 564 at (24, 18). Scale 1.06 gives 848 × 636 at (-24,
    // -18), and the stack clips the overhang because the label is its child.
    const int width = int(size.width() * scale);
    const int height = int(size.height() * scale);
    return QRect((size.width() - width) / 2, (size.height() - height) / 2, width, height);
}

} // namespace

// ---- TransitionStackedWidget ----

TransitionStackedWidget::TransitionStackedWidget(QWidget *parent)
    : QStackedWidget(parent)
    , m_group(new QParallelAnimationGroup(this))
    , m_currentSnapshot(createSnapshotLabel())
    , m_nextSnapshot(createSnapshotLabel())
{
    // Connected once for the stack's lifetime: the group is emptied after each transition, never
    // replaced.
    connect(m_group, &QAbstractAnimation::finished, this, &TransitionStackedWidget::onAnimationFinished);
}

// The label is a plain child of the stack, not a page, so it does not count in count() or
// indexOf(). Its opacity effect stays for all transitions.
QLabel *TransitionStackedWidget::createSnapshotLabel()
{
    auto *label = new QLabel(this);
    label->setAttribute(Qt::WA_TranslucentBackground);
    auto *effect = new QGraphicsOpacityEffect(label);
    effect->setOpacity(1.0);
    label->setGraphicsEffect(effect);
    label->hide();
    return label;
}

int TransitionStackedWidget::addWidget(QWidget *widget)
{
    // QStackedWidget crashes on a null page.
    if (!widget)
        return -1;
    // Leaves unpainted parts of the page transparent, so a snapshot shows what lies beneath it
    // there.
    widget->setAttribute(Qt::WA_TranslucentBackground);
    return QStackedWidget::addWidget(widget);
}

int TransitionStackedWidget::insertWidget(int index, QWidget *widget)
{
    if (!widget)
        return -1;
    widget->setAttribute(Qt::WA_TranslucentBackground);
    return QStackedWidget::insertWidget(index, widget);
}

void TransitionStackedWidget::setAnimationEnabled(bool enabled)
{
    m_animationEnabled = enabled;
}

// A duration of 0 or less selects the subclass's default. Without animation the page changes at
// once and no signal is emitted.
void TransitionStackedWidget::setCurrentIndex(int index, int duration, bool isBack)
{
    if (index < 0 || index >= count() || index == currentIndex())
        return;
    if (!m_animationEnabled || count() < 2) {
        QStackedWidget::setCurrentIndex(index);
        return;
    }
    // Must come before the setup, which reads currentWidget() and adds to the group: completing
    // the old transition settles the first and empties the second.
    stopAnimation();
    m_nextIndex = index;
    setupTransitionAnimation(index, duration, isBack);
    m_group->start();
    Q_EMIT aniStart();
}

void TransitionStackedWidget::setCurrentWidget(QWidget *widget, int duration, bool isBack)
{
    setCurrentIndex(indexOf(widget), duration, isBack);
}

void TransitionStackedWidget::stopAnimation()
{
    if (m_group->state() != QAbstractAnimation::Running)
        return;
    // Stopping early emits no finished signal, so the completion is called directly.
    m_group->stop();
    onAnimationFinished();
}

void TransitionStackedWidget::onAnimationFinished()
{
    hideSnapshots();
    // Deletes the animations of this transition, nested groups included; otherwise the next setup
    // would add to them.
    m_group->clear();
    if (m_nextIndex >= 0 && m_nextIndex < count()) {
        QStackedWidget::setCurrentIndex(m_nextIndex);
        if (QWidget *page = currentWidget()) {
            // The setups hide the target page or place it lower, and a stopped transition may
            // leave it there, so it is shown and put back to the full rectangle.
            page->show();
            page->setGeometry(0, 0, width(), height());
        }
    }
    Q_EMIT aniFinished();
}

// The plain fallback: it switches at once and adds nothing to the group. Subclasses put their
// animations here instead.
void TransitionStackedWidget::setupTransitionAnimation(int index, int duration, bool isBack)
{
    Q_UNUSED(duration)
    Q_UNUSED(isBack)
    QStackedWidget::setCurrentIndex(index);
}

// Takes a picture of the page at the stack's size and lays it over the pages. The page may be
// hidden, since grabbing does not need it on screen.
void TransitionStackedWidget::renderSnapshot(QWidget *page, QLabel *label)
{
    if (!page || !label)
        return;
    // A page that is not current may still have an older size, and its picture would then not
    // match the stack.
    page->resize(size());
    // A page never shown may still carry the sheet of the theme before the last change.
    StyleSheetManager::instance()->ensureUpdated(page);
    QPixmap picture = page->grab(page->rect());
    if (picture.isNull() || picture.size().isEmpty()) {
        picture = QPixmap(page->size());
        picture.fill(Qt::transparent);
        page->render(&picture);
    }
    label->setPixmap(picture);
    // An earlier transition may have left the label moved or scaled, so it returns to the full
    // rectangle.
    label->setGeometry(0, 0, width(), height());
    label->show();
    // The label rendered last lies on top, so the order of the renderSnapshot calls decides which
    // picture covers the other.
    label->raise();
}

void TransitionStackedWidget::hideSnapshots()
{
    m_currentSnapshot->hide();
    m_nextSnapshot->hide();
}

// ---- EntranceTransitionStackedWidget ----

EntranceTransitionStackedWidget::EntranceTransitionStackedWidget(QWidget *parent)
    : TransitionStackedWidget(parent)
{
}

// The old page's picture fades out in 150 ms, and only then does the new page appear. Forward, the
// real page then rises 140 px within the duration, 450 ms in all with the default 300. Back, the
// picture also sinks 140 px and the new page simply appears in place, so the duration has no
// effect.
void EntranceTransitionStackedWidget::setupTransitionAnimation(int index, int duration, bool isBack)
{
    constexpr int leaveMs = 150;
    constexpr int rise = 140;
    if (duration <= 0)
        duration = 300;
    QParallelAnimationGroup *group = animationGroup();
    if (QWidget *current = currentWidget()) {
        renderSnapshot(current, currentSnapshot());
        // Only the picture may remain visible; the page itself would show through while it fades.
        current->hide();
        group->addAnimation(opacityAnimation(transitionOpacityEffect(currentSnapshot()), leaveMs, 1.0, 0.0,
                                             transitionAccelerate(), group));
        if (isBack)
            group->addAnimation(posAnimation(currentSnapshot(), leaveMs, QPoint(0, 0), QPoint(0, rise),
                                             transitionAccelerate(), group));
    }

    QWidget *next = widget(index);
    next->hide();
    // Created under the stack, but addAnimation below moves it into the group, so clear() deletes
    // it with its pause and slide.
    auto *sequence = new QSequentialAnimationGroup(this);
    QPauseAnimation *pause = sequence->addPause(leaveMs);
    // The page stays hidden during the pause. If the transition is stopped earlier,
    // onAnimationFinished shows it instead.
    connect(pause, &QAbstractAnimation::finished, next, &QWidget::show);
    if (isBack) {
        next->setGeometry(0, 0, width(), height());
    } else {
        // Placed at the start of the slide beforehand, so it does not appear at the top first when
        // the pause ends.
        next->setGeometry(0, rise, width(), height());
        sequence->addAnimation(posAnimation(next, duration, QPoint(0, rise), QPoint(0, 0), transitionDecelerate(),
                                            sequence));
    }
    group->addAnimation(sequence);
}

// ---- DrillInTransitionStackedWidget ----

DrillInTransitionStackedWidget::DrillInTransitionStackedWidget(QWidget *parent)
    : TransitionStackedWidget(parent)
{
}

// Zooms two pictures at the same time while both real pages stay hidden, so no page is laid out
// again at each step. Old and new start together; the old one is gone after 100 ms, the new one
// takes the whole duration.
void DrillInTransitionStackedWidget::setupTransitionAnimation(int index, int duration, bool isBack)
{
    constexpr int leaveMs = 100;
    if (duration <= 0)
        duration = 333;
    // Forward, both pictures grow: the new one from 0.94 to 1, the old one from 1 to 1.04. Back,
    // both shrink: the new one from 1.06 to 1, the old one from 1 to 0.96.
    const double newScale = isBack ? 1.06 : 0.94;
    const double oldScale = isBack ? 0.96 : 1.04;
    const QEasingCurve zoomCurve = isBack ? transitionBackZoom() : transitionDecelerate();
    const QRect full(0, 0, width(), height());
    QParallelAnimationGroup *group = animationGroup();

    if (QWidget *current = currentWidget()) {
        renderSnapshot(current, currentSnapshot());
        // Without scaled contents the changing geometry would only crop or shift the picture, not
        // zoom it.
        currentSnapshot()->setScaledContents(true);
        current->hide();
        group->addAnimation(geometryAnimation(currentSnapshot(), leaveMs, full,
                                              transitionScaledRect(size(), oldScale), transitionDecelerate(), group));
        group->addAnimation(opacityAnimation(transitionOpacityEffect(currentSnapshot()), leaveMs, 1.0, 0.0,
                                             transitionFade(), group));
    }

    QWidget *next = widget(index);
    // Rendered after the old page, so the new picture is raised above the old one.
    renderSnapshot(next, nextSnapshot());
    nextSnapshot()->setScaledContents(true);
    next->hide();
    const QRect start = transitionScaledRect(size(), newScale);
    // renderSnapshot has just set the full rectangle; this puts the label at its start size before
    // the group runs.
    nextSnapshot()->setGeometry(start);
    group->addAnimation(geometryAnimation(nextSnapshot(), duration, start, full, zoomCurve, group));
    group->addAnimation(
        opacityAnimation(transitionOpacityEffect(nextSnapshot()), duration, 0.0, 1.0, transitionFade(), group));
}

} // namespace LumoraQt
