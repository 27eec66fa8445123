#include "runtime/child_geometry_keeper.h"

#include <QEvent>
#include <QWidget>

namespace tmsl {

ChildGeometryKeeper::ChildGeometryKeeper(QObject *container) : QObject(container) {}

ChildGeometryKeeper *ChildGeometryKeeper::of(QWidget *container)
{
    if (!container)
        return nullptr;
    if (auto *keeper = container->findChild<ChildGeometryKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        return keeper;
    return new ChildGeometryKeeper(container);
}

void ChildGeometryKeeper::place(QWidget *child, QWidget *host, const QRect &rect)
{
    if (!child || !host)
        return;
    if (child->parentWidget() != host)
        child->setParent(host);
    bool found = false;
    for (Placement &placement : m_placements) {
        if (placement.child == child) {
            placement.host = host;
            placement.rect = rect;
            found = true;
        }
    }
    if (!found)
        m_placements.append(Placement{child, host, rect});
    if (!m_hosts.contains(host)) {
        m_hosts.append(host);
        host->installEventFilter(this);
    }
    apply();
}

void ChildGeometryKeeper::apply()
{
    // Setting a geometry resizes nothing of the host, but a host's layout may answer with a
    // LayoutRequest that lands here again.
    if (m_applying)
        return;
    m_applying = true;
    m_placements.removeIf([](const Placement &placement) { return !placement.child || !placement.host; });
    for (const Placement &placement : std::as_const(m_placements)) {
        if (placement.child->parentWidget() == placement.host && placement.child->geometry() != placement.rect)
            placement.child->setGeometry(placement.rect);
    }
    m_applying = false;
}

bool ChildGeometryKeeper::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Resize:
    case QEvent::Show:
        apply();
        break;
    case QEvent::LayoutRequest:
        // The host's layout handles the request after this filter and may move the children.
        QMetaObject::invokeMethod(this, &ChildGeometryKeeper::apply, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace tmsl
