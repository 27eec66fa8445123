#include "kit/flyout/flyout.h"

#include "kit/flyout/acrylic_flyout.h"

#include "kit/style_sheet.h"
#include "kit/theme.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGraphicsDropShadowEffect>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QParallelAnimationGroup>
#include <QPropertyAnimation>
#include <QScreen>

namespace LumoraQt {

namespace Private {

QPoint flyoutPosition(FlyoutAnimationType type, const QRect &target, const QSize &flyoutSize,
                      const QMargins *layoutMargins)
{
    const QPoint g = target.topLeft();
    const int w = target.width();
    const int h = target.height();
    const int fw = flyoutSize.width();
    const int fh = flyoutSize.height();
    switch (static_cast<int>(type)) {
    case -1:
        return {g.x() + (w - fw) / 2, g.y() + h + 8};
    case 0:
    case 4: {
        const int mb = layoutMargins ? layoutMargins->bottom() : 20;
        return {g.x() + w / 2 - fw / 2, g.y() - fh + mb};
    }
    case 1: {
        const int mt = layoutMargins ? layoutMargins->top() : 8;
        return {g.x() + w / 2 - fw / 2, g.y() + h - mt + 8};
    }
    case 2: {
        const int mt = layoutMargins ? layoutMargins->top() : 0;
        return {g.x() - fw + 8, g.y() + h / 2 - fh / 2 + mt};
    }
    case 3: {
        const int mt = layoutMargins ? layoutMargins->top() : 0;
        return {g.x() + w - 8, g.y() + h / 2 - fh / 2 + mt};
    }
    default: {
        const int ml = layoutMargins ? layoutMargins->left() : 0;
        const int mb = layoutMargins ? layoutMargins->bottom() : 0;
        return {g.x() - ml, g.y() + mb - fh - 8};
    }
    }
}

QPoint flyoutClamp(const QPoint &point, const QSize &flyoutSize, const QRect &available)
{
    if (available.isNull())
        return point;
    // A flyout wider or taller than the area keeps its left or top edge visible.
    const int xLimit = available.right() - flyoutSize.width() - 5;
    const int x = available.left() < xLimit ? qMin(qMax(point.x(), available.left()), xLimit) : available.left();
    const int yLimit = available.bottom() - flyoutSize.height() + 5;
    const int y = available.top() < yLimit ? qMin(qMax(point.y() - 4, available.top()), yLimit) : available.top();
    return {x, y};
}

QRect flyoutScreenArea(const QPoint &point)
{
    QScreen *screen = QGuiApplication::screenAt(point);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

} // namespace Private

FlyoutAnimationManager::FlyoutAnimationManager(Flyout *flyout)
    : QObject(flyout), m_flyout(flyout)
{
    setObjectName(QStringLiteral("lqwFlyoutAnimationManager"));
    m_posAnimation = new QPropertyAnimation(flyout, "pos", this);
    m_opacityAnimation = new QPropertyAnimation(flyout, "windowOpacity", this);
    m_group = new QParallelAnimationGroup(this);
    for (QPropertyAnimation *animation : {m_posAnimation, m_opacityAnimation}) {
        animation->setDuration(187);
        animation->setEasingCurve(QEasingCurve::OutQuad);
        m_group->addAnimation(animation);
    }
    m_opacityAnimation->setStartValue(0.0);
    m_opacityAnimation->setEndValue(1.0);
}

QPoint FlyoutAnimationManager::position(QWidget *target) const
{
    if (!target || !m_flyout)
        return {0, 0};
    QMargins margins;
    const QMargins *layoutMargins = nullptr;
    if (m_flyout->layout()) {
        margins = m_flyout->layout()->contentsMargins();
        layoutMargins = &margins;
    }
    return Private::flyoutPosition(m_type, QRect(target->mapToGlobal(QPoint(0, 0)), target->size()),
                                   m_flyout->sizeHint(), layoutMargins);
}

QPoint FlyoutAnimationManager::clampedPoint(const QPoint &pos) const
{
    return Private::flyoutClamp(pos, m_flyout->sizeHint(), Private::flyoutScreenArea(pos));
}

void FlyoutAnimationManager::slideIn(const QPoint &pos, const QPoint &offset)
{
    if (!m_flyout)
        return;
    const QPoint end = clampedPoint(pos);
    m_posAnimation->setStartValue(end + offset);
    m_posAnimation->setEndValue(end);
    m_flyout->setWindowOpacity(0.0);
    m_flyout->move(end + offset);
    m_group->start(QAbstractAnimation::KeepWhenStopped);
}

void FlyoutAnimationManager::exec(const QPoint &pos)
{
    slideIn(pos, QPoint(0, -8));
}

PullUpFlyoutAnimationManager::PullUpFlyoutAnimationManager(Flyout *flyout)
    : FlyoutAnimationManager(flyout)
{
    setPlacementType(FlyoutAnimationType::PullUp);
}

void PullUpFlyoutAnimationManager::exec(const QPoint &pos)
{
    slideIn(pos, QPoint(0, 8));
}

DropDownFlyoutAnimationManager::DropDownFlyoutAnimationManager(Flyout *flyout)
    : FlyoutAnimationManager(flyout)
{
    setPlacementType(FlyoutAnimationType::DropDown);
}

void DropDownFlyoutAnimationManager::exec(const QPoint &pos)
{
    slideIn(pos, QPoint(0, -8));
}

SlideLeftFlyoutAnimationManager::SlideLeftFlyoutAnimationManager(Flyout *flyout)
    : FlyoutAnimationManager(flyout)
{
    setPlacementType(FlyoutAnimationType::SlideLeft);
}

void SlideLeftFlyoutAnimationManager::exec(const QPoint &pos)
{
    slideIn(pos, QPoint(8, 0));
}

SlideRightFlyoutAnimationManager::SlideRightFlyoutAnimationManager(Flyout *flyout)
    : FlyoutAnimationManager(flyout)
{
    setPlacementType(FlyoutAnimationType::SlideRight);
}

void SlideRightFlyoutAnimationManager::exec(const QPoint &pos)
{
    slideIn(pos, QPoint(-8, 0));
}

FadeInFlyoutAnimationManager::FadeInFlyoutAnimationManager(Flyout *flyout)
    : PullUpFlyoutAnimationManager(flyout)
{
}

void FadeInFlyoutAnimationManager::exec(const QPoint &pos)
{
    if (!flyout())
        return;
    flyout()->move(clampedPoint(pos));
    // Taken out of the group, the animation would have no parent; the manager keeps it.
    animationGroup()->removeAnimation(posAnimation());
    posAnimation()->setParent(this);
    flyout()->setWindowOpacity(0.0);
    animationGroup()->start(QAbstractAnimation::KeepWhenStopped);
}

DummyFlyoutAnimationManager::DummyFlyoutAnimationManager(Flyout *flyout)
    : FlyoutAnimationManager(flyout)
{
    setPlacementType(FlyoutAnimationType(99));
}

void DummyFlyoutAnimationManager::exec(const QPoint &pos)
{
    if (!flyout())
        return;
    flyout()->move(clampedPoint(pos));
    flyout()->setWindowOpacity(1.0);
}

FlyoutAnimationManager *makeFlyoutAnimationManager(FlyoutAnimationType type, Flyout *flyout)
{
    if (flyout) {
        const auto earlier = flyout->findChildren<FlyoutAnimationManager *>(
            QStringLiteral("lqwFlyoutAnimationManager"), Qt::FindDirectChildrenOnly);
        qDeleteAll(earlier);
    }
    switch (type) {
    case FlyoutAnimationType::PullUp:
        return new PullUpFlyoutAnimationManager(flyout);
    case FlyoutAnimationType::DropDown:
        return new DropDownFlyoutAnimationManager(flyout);
    case FlyoutAnimationType::SlideLeft:
        return new SlideLeftFlyoutAnimationManager(flyout);
    case FlyoutAnimationType::SlideRight:
        return new SlideRightFlyoutAnimationManager(flyout);
    case FlyoutAnimationType::FadeIn:
        return new FadeInFlyoutAnimationManager(flyout);
    default:
        return new DummyFlyoutAnimationManager(flyout);
    }
}

Flyout::Flyout(QWidget *parent)
    : QFrame(parent)
{
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating, false);
    setAttribute(Qt::WA_TranslucentBackground);
    // Polished while still empty and before it takes its sheet, so Qt parses that sheet once, as
    // the flyout takes it, instead of again for its first polish.
    ensurePolished();
    LumoraStyleSheet::setRole(this, QStringLiteral("Flyout"));
}

Flyout::Flyout(FlyoutViewBase *view, QWidget *parent, bool isDeleteOnClose)
    : Flyout(parent)
{
    m_isDeleteOnClose = isDeleteOnClose;
    m_layout = new QHBoxLayout(this);
    // The view's shadow falls into these margins.
    m_layout->setContentsMargins(15, 8, 15, 20);
    m_layout->setSpacing(0);
    setView(view);
    setShadowEffect(35, QPoint(0, 8));
}

void Flyout::setView(FlyoutViewBase *view)
{
    if (!view || m_view)
        return;
    if (!m_layout) {
        m_layout = new QHBoxLayout(this);
        m_layout->setContentsMargins(15, 8, 15, 20);
        m_layout->setSpacing(0);
    }
    m_view = view;
    if (view->parentWidget() != this)
        view->setParent(this);
    m_layout->addWidget(view);
    connect(view, &FlyoutViewBase::closed, this, &Flyout::fadeOut);
    if (m_shadowEffect)
        view->setGraphicsEffect(m_shadowEffect);
}

void Flyout::setPopupMode(bool popup)
{
    if (popup == m_popupMode)
        return;
    const bool wasVisible = isVisible();
    if (wasVisible)
        hide();
    m_popupMode = popup;
    setWindowFlags((popup ? Qt::Popup : Qt::Tool) | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint);
    setAttribute(Qt::WA_ShowWithoutActivating, !popup);
    setAttribute(Qt::WA_TranslucentBackground);
    if (wasVisible)
        show();
}

void Flyout::setShadowEffect(int blurRadius, const QPoint &offset)
{
    auto *effect = new QGraphicsDropShadowEffect(this);
    effect->setBlurRadius(blurRadius);
    effect->setOffset(offset);
    effect->setColor(ThemeManager::instance()->effectiveTheme() == Theme::Dark ? QColor(0, 0, 0, 80)
                                                                               : QColor(0, 0, 0, 30));
    m_shadowEffect = effect;
    if (m_view) {
        // setGraphicsEffect deletes the view's previous effect.
        m_view->setGraphicsEffect(nullptr);
        m_view->setGraphicsEffect(effect);
    }
}

void Flyout::showAt(FlyoutAnimationManager *manager, const QPoint &pos)
{
    // The capture must happen before the flyout covers the screen it would capture; the
    // manager clamps the point again itself.
    if (m_view)
        grabAcrylicFlyoutBackground(this, Private::flyoutClamp(pos, sizeHint(), Private::flyoutScreenArea(pos)));
    show();
    raise();
    manager->exec(pos);
}

void Flyout::exec(QWidget *target)
{
    if (!target) {
        show();
        return;
    }
    adjustSize();
    FlyoutAnimationManager *manager = makeFlyoutAnimationManager(m_animationType, this);
    showAt(manager, manager->position(target));
}

void Flyout::exec(const QPoint &pos, FlyoutAnimationType type)
{
    setAnimationType(type);
    adjustSize();
    showAt(makeFlyoutAnimationManager(type, this), pos);
}

QPoint Flyout::calculatePosition(QWidget *target) const
{
    if (!target)
        return {0, 0};
    return Private::flyoutPosition(FlyoutAnimationType(-1), QRect(target->mapToGlobal(QPoint(0, 0)), target->size()),
                                   sizeHint(), nullptr);
}

void Flyout::fadeOut()
{
    auto *fade = new QPropertyAnimation(this, "windowOpacity", this);
    fade->setDuration(120);
    fade->setStartValue(windowOpacity());
    fade->setEndValue(0.0);
    connect(fade, &QPropertyAnimation::finished, this, &QWidget::close);
    fade->start(QAbstractAnimation::DeleteWhenStopped);
}

bool Flyout::eventFilter(QObject *watched, QEvent *event)
{
    if (isVisible() && event->type() == QEvent::MouseButtonPress) {
        auto *press = static_cast<QMouseEvent *>(event);
        if (!rect().contains(mapFromGlobal(press->globalPosition().toPoint())))
            close();
    }
    return QFrame::eventFilter(watched, event);
}

void Flyout::closeEvent(QCloseEvent *event)
{
    if (m_filterInstalled) {
        qApp->removeEventFilter(this);
        m_filterInstalled = false;
    }
    if (m_isDeleteOnClose)
        deleteLater();
    Q_EMIT closed();
    QFrame::closeEvent(event);
}

void Flyout::showEvent(QShowEvent *event)
{
    if (!m_filterInstalled && qApp) {
        qApp->installEventFilter(this);
        m_filterInstalled = true;
    }
    activateWindow();
    QFrame::showEvent(event);
}

Flyout *Flyout::create(FlyoutViewBase *view, QWidget *target, FlyoutAnimationType type)
{
    auto *flyout = new Flyout(view, nullptr, true);
    flyout->setAnimationType(type);
    flyout->exec(target);
    return flyout;
}

Flyout *Flyout::make(const QString &title, const QString &content, QWidget *target, FlyoutAnimationType type)
{
    return create(new FlyoutView(title, content), target, type);
}

Flyout *Flyout::make(FlyoutViewBase *view, QWidget *target, QWidget *parent, FlyoutAnimationType type,
                     bool isDeleteOnClose)
{
    auto *flyout = new Flyout(view, parent, isDeleteOnClose);
    flyout->setAnimationType(type);
    if (target)
        flyout->exec(target);
    return flyout;
}

Flyout *Flyout::create(const QString &title, const QString &content, const QIcon &icon, const QString &image,
                       bool isClosable, QWidget *target, QWidget *parent, FlyoutAnimationType type,
                       bool isDeleteOnClose)
{
    return make(new FlyoutView(title, content, icon, image, isClosable), target, parent, type, isDeleteOnClose);
}

Flyout *Flyout::create(const QString &title, const QString &content, const QIcon &icon, const QPixmap &image,
                       bool isClosable, QWidget *target, QWidget *parent, FlyoutAnimationType type,
                       bool isDeleteOnClose)
{
    return make(new FlyoutView(title, content, icon, image, isClosable), target, parent, type, isDeleteOnClose);
}

Flyout *Flyout::create(FlyoutViewBase *view, const QPoint &pos, FlyoutAnimationType type)
{
    auto *flyout = new Flyout(view, nullptr, true);
    flyout->exec(pos, type);
    return flyout;
}

Flyout *Flyout::make(FlyoutViewBase *view, const QPoint &pos, QWidget *parent, FlyoutAnimationType type,
                     bool isDeleteOnClose)
{
    auto *flyout = new Flyout(view, parent, isDeleteOnClose);
    flyout->exec(pos, type);
    return flyout;
}

Flyout *Flyout::create(const QString &title, const QString &content, const QIcon &icon, const QString &image,
                       bool isClosable, const QPoint &pos, QWidget *parent, FlyoutAnimationType type,
                       bool isDeleteOnClose)
{
    return make(new FlyoutView(title, content, icon, image, isClosable), pos, parent, type, isDeleteOnClose);
}

Flyout *Flyout::create(const QString &title, const QString &content, const QIcon &icon, const QPixmap &image,
                       bool isClosable, const QPoint &pos, QWidget *parent, FlyoutAnimationType type,
                       bool isDeleteOnClose)
{
    return make(new FlyoutView(title, content, icon, image, isClosable), pos, parent, type, isDeleteOnClose);
}

} // namespace LumoraQt
