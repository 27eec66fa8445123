// A flyout: a frameless top-level window hosting one FlyoutViewBase beside a target widget or at
// a screen point, with a drop shadow, an entrance animation chosen by FlyoutAnimationType, a
// 120 ms fade-out and closing on any mouse press outside it.
#pragma once

#include "kit/flyout/flyout_view.h"

#include <QFrame>
#include <QMargins>
#include <QObject>
#include <QPoint>
#include <QRect>

class QGraphicsDropShadowEffect;
class QHBoxLayout;
class QParallelAnimationGroup;
class QPropertyAnimation;

namespace LumoraQt {

// Any other value places the flyout without animation.
enum class FlyoutAnimationType { PullUp = 0, DropDown = 1, SlideLeft = 2, SlideRight = 3, FadeIn = 4 };

namespace Private {
// The manager's placement for a target at that global rectangle, the flyout's size hint and its
// layout margins (null: the flyout has no layout and each rule's own default margin applies).
// Type -1 is the base rule (centred, 8 px below); a value outside -1..4 the dummy rule.
QPoint flyoutPosition(FlyoutAnimationType type, const QRect &target, const QSize &flyoutSize,
                      const QMargins *layoutMargins);
// Keeps a flyout of that size on the available area; with a null area (no screen) the point
// is returned unchanged.
QPoint flyoutClamp(const QPoint &point, const QSize &flyoutSize, const QRect &available);
// The available area of the screen at the point, else of the primary screen; null without any.
QRect flyoutScreenArea(const QPoint &point);
} // namespace Private

class Flyout;

// Places and animates one flyout; a child of it named "lqwFlyoutAnimationManager", replaced by
// the next exec.
class FlyoutAnimationManager : public QObject {
    Q_OBJECT
public:
    explicit FlyoutAnimationManager(Flyout *flyout);

    Flyout *flyout() const { return m_flyout; }
    QPropertyAnimation *posAnimation() const { return m_posAnimation; }
    QPropertyAnimation *opacityAnimation() const { return m_opacityAnimation; }
    QParallelAnimationGroup *animationGroup() const { return m_group; }

public Q_SLOTS:
    // The global point for the flyout beside the target; (0, 0) for a null target.
    virtual QPoint position(QWidget *target) const;
    virtual void exec(const QPoint &pos);

protected:
    FlyoutAnimationType placementType() const { return m_type; }
    void setPlacementType(FlyoutAnimationType type) { m_type = type; }
    QPoint clampedPoint(const QPoint &pos) const;
    // Slides from pos + offset to pos while fading in.
    void slideIn(const QPoint &pos, const QPoint &offset);

private:
    Flyout *m_flyout = nullptr;
    QPropertyAnimation *m_posAnimation = nullptr;
    QPropertyAnimation *m_opacityAnimation = nullptr;
    QParallelAnimationGroup *m_group = nullptr;
    // The base manager places centred below the target, which no enumerator names.
    FlyoutAnimationType m_type = FlyoutAnimationType(-1);
};

class PullUpFlyoutAnimationManager : public FlyoutAnimationManager {
    Q_OBJECT
public:
    explicit PullUpFlyoutAnimationManager(Flyout *flyout);
    void exec(const QPoint &pos) override;
};

class DropDownFlyoutAnimationManager : public FlyoutAnimationManager {
    Q_OBJECT
public:
    explicit DropDownFlyoutAnimationManager(Flyout *flyout);
    void exec(const QPoint &pos) override;
};

class SlideLeftFlyoutAnimationManager : public FlyoutAnimationManager {
    Q_OBJECT
public:
    explicit SlideLeftFlyoutAnimationManager(Flyout *flyout);
    void exec(const QPoint &pos) override;
};

class SlideRightFlyoutAnimationManager : public FlyoutAnimationManager {
    Q_OBJECT
public:
    explicit SlideRightFlyoutAnimationManager(Flyout *flyout);
    void exec(const QPoint &pos) override;
};

// Placed as the pull-up manager; fades in without moving.
class FadeInFlyoutAnimationManager : public PullUpFlyoutAnimationManager {
    Q_OBJECT
public:
    explicit FadeInFlyoutAnimationManager(Flyout *flyout);
    void exec(const QPoint &pos) override;
};

// Places at full opacity; no animation runs.
class DummyFlyoutAnimationManager : public FlyoutAnimationManager {
    Q_OBJECT
public:
    explicit DummyFlyoutAnimationManager(Flyout *flyout);
    void exec(const QPoint &pos) override;
};

// Deletes the flyout's earlier managers at once, then makes the one of the type (the dummy one
// for a value outside 0..4).
FlyoutAnimationManager *makeFlyoutAnimationManager(FlyoutAnimationType type, Flyout *flyout);

class Flyout : public QFrame {
    Q_OBJECT
    Q_PROPERTY(LumoraQt::FlyoutAnimationType animationType READ animationType WRITE setAnimationType)
    Q_PROPERTY(bool popupMode READ isPopupMode WRITE setPopupMode)
public:
    explicit Flyout(QWidget *parent = nullptr);
    // The flyout takes the view; its closed() fades the flyout out.
    Flyout(FlyoutViewBase *view, QWidget *parent = nullptr, bool isDeleteOnClose = true);

    FlyoutViewBase *view() const { return m_view; }
    // Takes the view when the flyout has none yet (a flyout that has one ignores this). A view
    // built as the flyout's child stays where it is: moving a built view into the flyout would
    // make Qt restyle every widget in it.
    void setView(FlyoutViewBase *view);
    FlyoutAnimationType animationType() const { return m_animationType; }
    void setAnimationType(FlyoutAnimationType type) { m_animationType = type; }
    bool isDeleteOnClose() const { return m_isDeleteOnClose; }
    void setIsDeleteOnClose(bool deleteOnClose) { m_isDeleteOnClose = deleteOnClose; }
    bool isPopupMode() const { return m_popupMode; }
    // A visible flyout is hidden, given its new window kind and shown again.
    void setPopupMode(bool popup);
    QGraphicsDropShadowEffect *shadowEffect() const { return m_shadowEffect; }
    void setShadowEffect(int blurRadius = 35, const QPoint &offset = QPoint(0, 8));

    // Beside the target with the stored type; a null target just shows the flyout unplaced.
    void exec(QWidget *target);
    void exec(const QPoint &pos, FlyoutAnimationType type = FlyoutAnimationType::PullUp);
    // Centred 8 px below the target, by the flyout's size hint.
    QPoint calculatePosition(QWidget *target) const;

    // A deleting flyout on the view, shown beside the target.
    static Flyout *create(FlyoutViewBase *view, QWidget *target,
                          FlyoutAnimationType type = FlyoutAnimationType::PullUp);
    static Flyout *make(const QString &title, const QString &content, QWidget *target,
                        FlyoutAnimationType type = FlyoutAnimationType::PullUp);
    // Shown only with a target.
    static Flyout *make(FlyoutViewBase *view, QWidget *target, QWidget *parent, FlyoutAnimationType type,
                        bool isDeleteOnClose);
    static Flyout *create(const QString &title, const QString &content, const QIcon &icon, const QString &image,
                          bool isClosable, QWidget *target, QWidget *parent, FlyoutAnimationType type,
                          bool isDeleteOnClose);
    static Flyout *create(const QString &title, const QString &content, const QIcon &icon, const QPixmap &image,
                          bool isClosable, QWidget *target, QWidget *parent, FlyoutAnimationType type,
                          bool isDeleteOnClose);
    static Flyout *create(FlyoutViewBase *view, const QPoint &pos,
                          FlyoutAnimationType type = FlyoutAnimationType::PullUp);
    static Flyout *make(FlyoutViewBase *view, const QPoint &pos, QWidget *parent, FlyoutAnimationType type,
                        bool isDeleteOnClose);
    static Flyout *create(const QString &title, const QString &content, const QIcon &icon, const QString &image,
                          bool isClosable, const QPoint &pos, QWidget *parent, FlyoutAnimationType type,
                          bool isDeleteOnClose);
    static Flyout *create(const QString &title, const QString &content, const QIcon &icon, const QPixmap &image,
                          bool isClosable, const QPoint &pos, QWidget *parent, FlyoutAnimationType type,
                          bool isDeleteOnClose);

public Q_SLOTS:
    // 120 ms to transparent, then close().
    void fadeOut();

Q_SIGNALS:
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void showAt(FlyoutAnimationManager *manager, const QPoint &pos);

    FlyoutAnimationType m_animationType = FlyoutAnimationType::DropDown;
    FlyoutViewBase *m_view = nullptr;
    QGraphicsDropShadowEffect *m_shadowEffect = nullptr;
    QHBoxLayout *m_layout = nullptr;
    bool m_isDeleteOnClose = true;
    bool m_popupMode = true;
    bool m_filterInstalled = false;
};

} // namespace LumoraQt
