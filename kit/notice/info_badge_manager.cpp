/*
 * Keeps a badge on its spot at a target widget. A process-wide registry turns a position or a
 * registered name into a factory, and the manager it builds hooks itself up in the base
 * constructor: it retires the badge's old manager, filters the target's events, then reparents and
 * shows the badge. From then on the target's move, resize and show events lead through eventFilter
 * to the virtual position(), which each subclass works out from the same edge computation. The
 * base constructor can't reach that override, so attach moves the badge once the manager is
 * complete.
 */
#include "kit/notice/info_badge_manager.h"

#include <QEvent>
#include <QHash>
#include <QWidget>

#include <functional>

namespace LumoraQt {

namespace {

using InfoBadgeManagerFactory = std::function<InfoBadgeManager *(QWidget *, InfoBadge *)>;

// The process-wide tables: positions are fixed, names only grow or are replaced.
struct InfoBadgeManagerRegistry {
    QHash<InfoBadgePosition, InfoBadgeManagerFactory> byPosition;
    // Starts empty and holds copies of the factories in byPosition, so several names may lead to
    // one class.
    QHash<QString, InfoBadgeManagerFactory> byName;

    InfoBadgeManagerRegistry()
    {
        byPosition.insert(InfoBadgePosition::TopRight,
                          [](QWidget *t, InfoBadge *b) { return new TopRightInfoBadgeManager(t, b); });
        byPosition.insert(InfoBadgePosition::BottomRight,
                          [](QWidget *t, InfoBadge *b) { return new BottomRightInfoBadgeManager(t, b); });
        byPosition.insert(InfoBadgePosition::Right,
                          [](QWidget *t, InfoBadge *b) { return new RightInfoBadgeManager(t, b); });
        byPosition.insert(InfoBadgePosition::TopLeft,
                          [](QWidget *t, InfoBadge *b) { return new TopLeftInfoBadgeManager(t, b); });
        byPosition.insert(InfoBadgePosition::Left,
                          [](QWidget *t, InfoBadge *b) { return new LeftInfoBadgeManager(t, b); });
        byPosition.insert(InfoBadgePosition::BottomLeft,
                          [](QWidget *t, InfoBadge *b) { return new BottomLeftInfoBadgeManager(t, b); });
        byPosition.insert(InfoBadgePosition::NavigationItem,
                          [](QWidget *t, InfoBadge *b) { return new NavigationItemInfoBadgeManager(t, b); });
    }
};

InfoBadgeManagerRegistry &infoBadgeRegistry()
{
    // Built on first use, so the table is ready however early a caller asks for it.
    static InfoBadgeManagerRegistry registry;
    return registry;
}

// The target's edges in its parent, as the spots are defined: right and bottom are the last
// pixel, not one past it.
struct InfoBadgeTargetEdges {
    int left, top, right, bottom, centerY, w, h;
};

// Works in the coordinates of the target's parent, which the badge shares once it is the target's
// sibling. A target at (100, 50) of 80 × 30 gives right 179, bottom 79 and centerY (50 + 79) / 2 =
// 64.
InfoBadgeTargetEdges infoBadgeEdges(const QWidget *target, const QWidget *badge)
{
    const QRect geometry = target->geometry();
    return {geometry.left(),   geometry.top(),   geometry.right(), geometry.bottom(),
            (geometry.top() + geometry.bottom()) / 2, badge->width(), badge->height()};
}

} // namespace

InfoBadgeManager::InfoBadgeManager(QWidget *target, InfoBadge *badge, QObject *parent)
    : QObject(parent ? parent : badge), m_target(target), m_badge(badge)
{
    if (badge) {
        // Read before setManager below replaces it, otherwise the old manager could no longer be
        // found.
        InfoBadgeManager *previous = badge->manager();
        if (previous && previous != this) {
            // deleteLater leaves the old manager alive until the event loop runs; without this it
            // could still move the badge to its own spot.
            if (QWidget *oldTarget = previous->target())
                oldTarget->removeEventFilter(previous);
            previous->deleteLater();
        }
    }
    if (target) {
        target->installEventFilter(this);
        connect(target, &QObject::destroyed, this, [this] {
            if (m_badge)
                m_badge->hide();
        });
    }
    if (target && badge) {
        // Changing the parent hides a widget, hence the show() at the end of this block.
        badge->setParent(target->parentWidget() ? target->parentWidget() : target);
        badge->setManager(this);
        badge->raise();
        // The derived part doesn't exist yet, so this is the base answer (0, 0); the real spot
        // comes from attach or from the target's next event.
        badge->move(InfoBadgeManager::position());
        badge->show();
    }
}

InfoBadgeManager *InfoBadgeManager::make(InfoBadgePosition position, QWidget *target, InfoBadge *badge)
{
    // A position without an entry yields an empty function, which the next line turns into null.
    const InfoBadgeManagerFactory factory = infoBadgeRegistry().byPosition.value(position);
    return factory ? factory(target, badge) : nullptr;
}

InfoBadgeManager *InfoBadgeManager::make(const QString &name, QWidget *target, InfoBadge *badge)
{
    const InfoBadgeManagerFactory factory = infoBadgeRegistry().byName.value(name);
    return factory ? factory(target, badge) : nullptr;
}

InfoBadge *InfoBadgeManager::attach(InfoBadge *badge, QWidget *target, InfoBadgePosition position)
{
    if (!badge || !target)
        return badge;
    // Must come before the move: position() uses the badge's width and height, and a stale size
    // would put it off centre.
    badge->adjustSize();
    if (InfoBadgeManager *manager = make(position, target, badge))
        badge->move(manager->position());
    return badge;
}

void InfoBadgeManager::registerManager(InfoBadgePosition position, const QString &name)
{
    InfoBadgeManagerRegistry &registry = infoBadgeRegistry();
    const InfoBadgeManagerFactory factory = registry.byPosition.value(position);
    if (!factory || name.isEmpty())
        return;
    // A name that is already taken gets the new factory; managers made earlier stay as they are.
    registry.byName.insert(name, factory);
}

QStringList InfoBadgeManager::registeredNames()
{
    // The order is that of a hash, so callers can't rely on it.
    return infoBadgeRegistry().byName.keys();
}

bool InfoBadgeManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target && m_target && m_badge
        && (event->type() == QEvent::Move || event->type() == QEvent::Resize || event->type() == QEvent::Show))
        m_badge->move(position());
    // The base answer lets the event go on to the target, which still handles it itself.
    return QObject::eventFilter(watched, event);
}

QPoint TopRightInfoBadgeManager::position() const
{
    if (!m_target || !m_badge)
        return {0, 0};
    const InfoBadgeTargetEdges e = infoBadgeEdges(m_target, m_badge);
    // Half the badge's size is taken off so that its centre lies on the corner: right 179 and top
    // 50 with a 16 × 16 badge give (171, 42).
    return {e.right - e.w / 2, e.top - e.h / 2};
}

QPoint BottomRightInfoBadgeManager::position() const
{
    if (!m_target || !m_badge)
        return {0, 0};
    const InfoBadgeTargetEdges e = infoBadgeEdges(m_target, m_badge);
    return {e.right - e.w / 2, e.bottom - e.h / 2};
}

QPoint RightInfoBadgeManager::position() const
{
    if (!m_target || !m_badge)
        return {0, 0};
    const InfoBadgeTargetEdges e = infoBadgeEdges(m_target, m_badge);
    return {e.right - e.w / 2, e.centerY - e.h / 2};
}

QPoint TopLeftInfoBadgeManager::position() const
{
    if (!m_target || !m_badge)
        return {0, 0};
    const InfoBadgeTargetEdges e = infoBadgeEdges(m_target, m_badge);
    return {e.left - e.w / 2, e.top - e.h / 2};
}

QPoint LeftInfoBadgeManager::position() const
{
    if (!m_target || !m_badge)
        return {0, 0};
    const InfoBadgeTargetEdges e = infoBadgeEdges(m_target, m_badge);
    return {e.left - e.w / 2, e.centerY - e.h / 2};
}

QPoint BottomLeftInfoBadgeManager::position() const
{
    if (!m_target || !m_badge)
        return {0, 0};
    const InfoBadgeTargetEdges e = infoBadgeEdges(m_target, m_badge);
    return {e.left - e.w / 2, e.bottom - e.h / 2};
}

// Puts the badge inside the item, 10 pixels from its right edge, instead of centring it on the
// edge: right 199 and a width of 20 give x = 169. Despite being const, it also sets the badge's
// visibility to the target's.
QPoint NavigationItemInfoBadgeManager::position() const
{
    if (!m_target || !m_badge)
        return {0, 0};
    m_badge->setVisible(m_target->isVisible());
    const InfoBadgeTargetEdges e = infoBadgeEdges(m_target, m_badge);
    return {e.right - e.w - 10, e.centerY - e.h / 2};
}

bool NavigationItemInfoBadgeManager::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_target && m_badge && event->type() == QEvent::Show)
        m_badge->show();
    // The base filter also reacts to Show and moves the badge that was just shown.
    return InfoBadgeManager::eventFilter(watched, event);
}

} // namespace LumoraQt
