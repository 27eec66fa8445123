#include "runtime/child_geometry_keeper.h"

#include <QEvent>
#include <QVarLengthArray>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <utility>

namespace tmsl {

ChildGeometryKeeper::ChildGeometryKeeper(QWidget *container) : QObject(container), m_container(container)
{
    if (m_container)
        m_container->installEventFilter(this);
}

ChildGeometryKeeper *ChildGeometryKeeper::of(QWidget *container)
{
    if (!container)
        return nullptr;
    if (auto *keeper = container->findChild<ChildGeometryKeeper *>(QString(), Qt::FindDirectChildrenOnly))
        return keeper;
    return new ChildGeometryKeeper(container);
}

void ChildGeometryKeeper::place(QWidget *child, QWidget *host, const QRect &designGeometry)
{
    if (!child || !host)
        return;
    if (child->parentWidget() != host)
        child->setParent(host);
    bool found = false;
    for (Entry &entry : m_entries) {
        if (entry.child == child) {
            entry.designGeometry = designGeometry;
            found = true;
        }
    }
    if (!found)
        m_entries.append(Entry{child, designGeometry});
    if (host != m_container && !m_hosts.contains(host)) {
        m_hosts.append(host);
        host->installEventFilter(this);
    }
    applyAll();
    // The host may not have its final position yet (a page stack lays out on its next turn).
    schedule();
}

void ChildGeometryKeeper::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QTimer::singleShot(0, this, &ChildGeometryKeeper::applyAll);
}

void ChildGeometryKeeper::applyAll()
{
    m_scheduled = false;
    ++m_applications;
    if (!m_container)
        return;
    // Most children share a few hosts (the pages): map each host's origin once per application.
    QVarLengthArray<std::pair<const QWidget *, QPoint>, 16> offsets;
    for (const Entry &entry : std::as_const(m_entries)) {
        QWidget *child = entry.child.data();
        QWidget *parent = child ? child->parentWidget() : nullptr;
        if (!parent)
            continue;
        QPoint offset;
        if (parent != m_container) {
            auto known = std::find_if(offsets.cbegin(), offsets.cend(),
                                      [parent](const auto &mapped) { return mapped.first == parent; });
            if (known == offsets.cend()) {
                // Mapping needs the container above the parent; a child taken elsewhere is not ours.
                if (!m_container->isAncestorOf(parent))
                    continue;
                offsets.append({parent, parent->mapTo(m_container, QPoint(0, 0))});
                // A child moved to another page by its container is followed there as well.
                if (!m_hosts.contains(parent)) {
                    m_hosts.append(parent);
                    parent->installEventFilter(this);
                }
                known = offsets.cend() - 1;
            }
            offset = known->second;
        }
        const QRect target = entry.designGeometry.translated(-offset);
        // An unchanged geometry sends no event, so an application never triggers the next one.
        if (child->geometry() != target)
            child->setGeometry(target);
    }
}

bool ChildGeometryKeeper::eventFilter(QObject *, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Move:
    case QEvent::Resize:
    case QEvent::Show:
    case QEvent::LayoutRequest:
    case QEvent::FontChange:
    case QEvent::StyleChange:
        schedule();
        break;
    default:
        break;
    }
    return false;
}

} // namespace tmsl
