#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace tmsl {

// Keeps the children of one container at their design geometry in a running project, whichever
// page or host widget holds them and wherever that host sits inside the container (a page below a
// navigation bar whose height changes). Design rectangles are in the container's coordinates.
// Re-application is coalesced: any number of move, resize, show, layout, font or style events on
// the container or a host in one event-loop turn give one applyAll on the next turn.
class ChildGeometryKeeper : public QObject {
    Q_OBJECT
public:
    // A child object of the container that watches the container; dies with it.
    explicit ChildGeometryKeeper(QWidget *container);

    // The keeper among the container's direct children, created when there is none. Null for a
    // null container.
    static ChildGeometryKeeper *of(QWidget *container);

    QWidget *container() const { return m_container; }

    // Makes child a child of host, remembers its design rectangle (a child placed again keeps only
    // its newest rectangle), watches host, applies every geometry at once and schedules another
    // application for the turn after the host has settled. A null child or host does nothing.
    void place(QWidget *child, QWidget *host, const QRect &designGeometry);
    // Requests one applyAll on the next event-loop turn; further requests until then add nothing.
    void schedule();
    // Gives every remembered child that still exists its design rectangle, moved by the position of
    // its parent's origin inside the container. Gone children are skipped and stay remembered; a
    // child that was moved out of the container is left alone.
    void applyAll();

    // How often applyAll ran since construction; lets tests and benchmarks see the coalescing.
    quint64 applications() const { return m_applications; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Entry {
        QPointer<QWidget> child;
        QRect designGeometry;
    };

    QWidget *m_container = nullptr;
    QList<Entry> m_entries;
    bool m_scheduled = false;
    QList<QPointer<QWidget>> m_hosts;
    quint64 m_applications = 0;
};

} // namespace tmsl
