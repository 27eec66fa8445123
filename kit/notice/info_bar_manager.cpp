#include "kit/notice/info_bar_manager.h"

#include <QEasingCurve>
#include <QEvent>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QWidget>

#include <array>

namespace LumoraQt {

InfoBarManager::InfoBarManager(QObject *parent)
    : QObject(parent)
{
}

InfoBarManager *InfoBarManager::make(InfoBarPosition position)
{
    // One slot per position; None keeps its slot empty. Managers live until the process ends.
    static std::array<InfoBarManager *, 7> managers{};
    const int index = static_cast<int>(position);
    if (index < 0 || index > 6)
        return nullptr;
    if (managers[index])
        return managers[index];
    switch (position) {
    case InfoBarPosition::Top:
        managers[index] = new TopInfoBarManager;
        break;
    case InfoBarPosition::TopRight:
        managers[index] = new TopRightInfoBarManager;
        break;
    case InfoBarPosition::TopLeft:
        managers[index] = new TopLeftInfoBarManager;
        break;
    case InfoBarPosition::Bottom:
        managers[index] = new BottomInfoBarManager;
        break;
    case InfoBarPosition::BottomRight:
        managers[index] = new BottomRightInfoBarManager;
        break;
    case InfoBarPosition::BottomLeft:
        managers[index] = new BottomLeftInfoBarManager;
        break;
    case InfoBarPosition::None:
        break;
    }
    return managers[index];
}

void InfoBarManager::add(InfoBar *bar)
{
    if (!bar)
        return;
    auto *owner = qobject_cast<QWidget *>(bar->parent());
    if (!owner)
        return;

    if (!m_infoBars.contains(owner)) {
        owner->installEventFilter(this);
        m_infoBars.insert(owner, {});
        m_aniGroups.insert(owner, new QParallelAnimationGroup(this));
        connect(owner, &QObject::destroyed, this, [this, owner] { forgetParent(owner); });
    }
    QList<InfoBar *> &bars = m_infoBars[owner];
    if (bars.contains(bar))
        return;

    if (!bars.isEmpty()) {
        auto *dropAni = new QPropertyAnimation(bar, "pos");
        dropAni->setDuration(200);
        m_aniGroups.value(owner)->addAnimation(dropAni);
        m_dropAnis.insert(bar, dropAni);
        bar->setProperty("dropAni", QVariant::fromValue<QObject *>(dropAni));
    }
    bars.append(bar);

    QPropertyAnimation *slideAni = createSlideAni(bar);
    m_slideAnis.insert(bar, slideAni);
    bar->setProperty("slideAni", QVariant::fromValue<QObject *>(slideAni));

    connect(bar, &InfoBar::closedSignal, this, [this, bar] { remove(bar); });
    // The re-arrangement runs after the bar is gone, never inside its destructor; the parent may
    // be gone by then too.
    QPointer<QWidget> guardedOwner(owner);
    connect(bar, &QObject::destroyed, this, [this, owner, guardedOwner, bar] {
        if (!forget(owner, bar))
            return;
        QMetaObject::invokeMethod(
            this,
            [this, guardedOwner] {
                if (guardedOwner)
                    reposition(guardedOwner);
            },
            Qt::QueuedConnection);
    });
    slideAni->start();
}

void InfoBarManager::remove(InfoBar *bar)
{
    if (!bar)
        return;
    auto *owner = qobject_cast<QWidget *>(bar->parent());
    if (forget(owner, bar))
        reposition(owner);
}

bool InfoBarManager::forget(QWidget *parent, InfoBar *bar)
{
    auto it = m_infoBars.find(parent);
    if (it == m_infoBars.end() || !it->contains(bar))
        return false;
    it->removeAll(bar);
    if (QPropertyAnimation *dropAni = m_dropAnis.take(bar)) {
        if (QParallelAnimationGroup *group = m_aniGroups.value(parent))
            group->removeAnimation(dropAni);
        delete dropAni;
    }
    m_slideAnis.remove(bar);
    return true;
}

void InfoBarManager::forgetParent(QWidget *parent)
{
    const QList<InfoBar *> bars = m_infoBars.take(parent);
    for (InfoBar *bar : bars) {
        m_dropAnis.remove(bar);
        m_slideAnis.remove(bar);
    }
    delete m_aniGroups.take(parent);
}

void InfoBarManager::reposition(QWidget *parent)
{
    if (!m_infoBars.contains(parent))
        return;
    updateDropAni(parent);
    if (QParallelAnimationGroup *group = m_aniGroups.value(parent))
        group->start();
}

void InfoBarManager::updateDropAni(QWidget *parent)
{
    for (InfoBar *bar : m_infoBars.value(parent)) {
        QPropertyAnimation *dropAni = m_dropAnis.value(bar);
        if (!dropAni)
            continue;
        dropAni->setStartValue(bar->pos());
        dropAni->setEndValue(pos(bar));
    }
}

QPropertyAnimation *InfoBarManager::createSlideAni(InfoBar *bar)
{
    auto *slideAni = new QPropertyAnimation(bar, "pos", bar);
    slideAni->setEasingCurve(QEasingCurve::OutQuad);
    slideAni->setDuration(200);
    slideAni->setStartValue(slideStartPos(bar));
    slideAni->setEndValue(pos(bar));
    return slideAni;
}

bool InfoBarManager::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize || event->type() == QEvent::WindowStateChange) {
        auto *owner = qobject_cast<QWidget *>(watched);
        if (owner && m_infoBars.contains(owner)) {
            for (InfoBar *bar : m_infoBars.value(owner))
                bar->move(pos(bar, owner->size()));
        }
    }
    return QObject::eventFilter(watched, event);
}

int InfoBarManager::heightBefore(InfoBar *bar) const
{
    const QList<InfoBar *> bars = m_infoBars.value(qobject_cast<QWidget *>(bar->parent()));
    int sum = 0;
    for (InfoBar *before : bars) {
        if (before == bar)
            return sum;
        sum += before->height() + m_spacing;
    }
    // A bar that is not stacked has nothing before it.
    return 0;
}

QSize InfoBarManager::effectiveParentSize(InfoBar *bar, const QSize &parentSize)
{
    if (parentSize.width() >= 0 && parentSize.height() >= 0)
        return parentSize;
    const QWidget *owner = bar->parentWidget();
    return owner ? owner->size() : QSize(0, 0);
}

QPoint TopInfoBarManager::pos(InfoBar *bar, const QSize &parentSize) const
{
    const QSize size = effectiveParentSize(bar, parentSize);
    return {(size.width() - bar->width()) / 2, margin() + heightBefore(bar)};
}

QPoint TopInfoBarManager::slideStartPos(InfoBar *bar) const
{
    const QPoint end = pos(bar);
    return {end.x(), end.y() - 16};
}

QPoint TopRightInfoBarManager::pos(InfoBar *bar, const QSize &parentSize) const
{
    const QSize size = effectiveParentSize(bar, parentSize);
    return {size.width() - bar->width() - margin(), margin() + heightBefore(bar)};
}

QPoint TopRightInfoBarManager::slideStartPos(InfoBar *bar) const
{
    const QWidget *owner = bar->parentWidget();
    return {owner ? owner->width() : 0, pos(bar).y()};
}

QPoint TopLeftInfoBarManager::pos(InfoBar *bar, const QSize &) const
{
    return {margin(), margin() + heightBefore(bar)};
}

QPoint TopLeftInfoBarManager::slideStartPos(InfoBar *bar) const
{
    return {-bar->width(), pos(bar).y()};
}

QPoint BottomInfoBarManager::pos(InfoBar *bar, const QSize &parentSize) const
{
    const QSize size = effectiveParentSize(bar, parentSize);
    return {(size.width() - bar->width()) / 2, size.height() - bar->height() - margin() - heightBefore(bar)};
}

QPoint BottomInfoBarManager::slideStartPos(InfoBar *bar) const
{
    const QPoint end = pos(bar);
    return {end.x(), end.y() + 16};
}

QPoint BottomRightInfoBarManager::pos(InfoBar *bar, const QSize &parentSize) const
{
    const QSize size = effectiveParentSize(bar, parentSize);
    return {size.width() - bar->width() - margin(),
            size.height() - bar->height() - margin() - heightBefore(bar)};
}

QPoint BottomRightInfoBarManager::slideStartPos(InfoBar *bar) const
{
    const QWidget *owner = bar->parentWidget();
    return {owner ? owner->width() : 0, pos(bar).y()};
}

QPoint BottomLeftInfoBarManager::pos(InfoBar *bar, const QSize &parentSize) const
{
    const QSize size = effectiveParentSize(bar, parentSize);
    return {margin(), size.height() - bar->height() - margin() - heightBefore(bar)};
}

QPoint BottomLeftInfoBarManager::slideStartPos(InfoBar *bar) const
{
    return {-bar->width(), pos(bar).y()};
}

} // namespace LumoraQt
