// Page stacks that animate snapshots of the pages instead of the pages: the old and the new page
// are rendered into two picture labels, the labels are animated, and the new page is switched in
// when the animation ends.
#pragma once

#include <QStackedWidget>

class QLabel;
class QParallelAnimationGroup;

namespace LumoraQt {

// The base: its own transition is a plain switch (the empty group finishes inside its start, so
// aniFinished comes before aniStart).
class TransitionStackedWidget : public QStackedWidget {
    Q_OBJECT
    Q_PROPERTY(bool animationEnabled READ isAnimationEnabled WRITE setAnimationEnabled)
public:
    explicit TransitionStackedWidget(QWidget *parent = nullptr);

    // The page gets a translucent background, so its snapshot keeps the stack's background.
    // -1 for a null page.
    int addWidget(QWidget *widget);
    int insertWidget(int index, QWidget *widget);

    bool isAnimationEnabled() const { return m_animationEnabled; }
    QLabel *currentSnapshot() const { return m_currentSnapshot; }
    QLabel *nextSnapshot() const { return m_nextSnapshot; }
    QParallelAnimationGroup *animationGroup() const { return m_group; }
    // The page of the last change; kept after it ends.
    int nextIndex() const { return m_nextIndex; }

Q_SIGNALS:
    void aniFinished();
    void aniStart();

public Q_SLOTS:
    void setAnimationEnabled(bool enabled);
    // The current index, negative or count() or more are ignored without a signal; with
    // animation off or fewer than two pages the page changes at once, also without a signal.
    // A duration of 0 or less means the transition's own. A change while one runs completes
    // the running one first.
    void setCurrentIndex(int index, int duration = -1, bool isBack = false);
    void setCurrentWidget(QWidget *widget, int duration = -1, bool isBack = false);
    void onAnimationFinished();

protected:
    // Fills animationGroup() for a change to index; the base switches at once and adds nothing.
    virtual void setupTransitionAnimation(int index, int duration, bool isBack);

    // Renders the page, at the stack's size and with its sheet brought up to date, into the
    // label, which then covers the stack, shown and raised. A page that cannot be grabbed is
    // rendered into a transparent picture.
    void renderSnapshot(QWidget *page, QLabel *label);
    void hideSnapshots();
    void stopAnimation();
    QLabel *createSnapshotLabel();

private:
    QParallelAnimationGroup *m_group;
    QLabel *m_currentSnapshot;
    QLabel *m_nextSnapshot;
    int m_nextIndex = -1;
    bool m_animationEnabled = true;
};

// The old page fades out in 150 ms; after a 150 ms pause the new page rises 140 px into place
// (300 ms by default). Going back, the old page sinks while it fades and the new one simply
// appears after the pause.
class EntranceTransitionStackedWidget : public TransitionStackedWidget {
    Q_OBJECT
public:
    explicit EntranceTransitionStackedWidget(QWidget *parent = nullptr);

protected:
    void setupTransitionAnimation(int index, int duration, bool isBack) override;
};

// The old page zooms (to 104 %, back: 96 %) and vanishes in 100 ms while the new one zooms from
// 94 % (back: 106 %) to full size and fades in (333 ms by default).
class DrillInTransitionStackedWidget : public TransitionStackedWidget {
    Q_OBJECT
public:
    explicit DrillInTransitionStackedWidget(QWidget *parent = nullptr);

protected:
    void setupTransitionAnimation(int index, int duration, bool isBack) override;
};

} // namespace LumoraQt
