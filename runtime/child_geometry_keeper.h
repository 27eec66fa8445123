#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QRect>

class QWidget;

namespace tmsl {

// Keeps the stored geometry of the widgets placed inside one container. Page stacks and scroll
// areas move and resize their pages, and a page's layout may move the children placed on it, so
// the keeper watches every host it placed into and puts all recorded rectangles back.
class ChildGeometryKeeper : public QObject {
    Q_OBJECT
public:
    explicit ChildGeometryKeeper(QObject *container);

    // The keeper of the container: its child object, created on first use. Null for a null container.
    static ChildGeometryKeeper *of(QWidget *container);

    // Makes the child a child of host, records its rectangle, watches host and applies every
    // recorded geometry. Null child or host does nothing.
    void place(QWidget *child, QWidget *host, const QRect &rect);
    // Gives every recorded child that still lives in its host its rectangle.
    void apply();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Placement {
        QPointer<QWidget> child;
        QPointer<QWidget> host;
        QRect rect;
    };
    QList<Placement> m_placements;
    QList<QPointer<QWidget>> m_hosts;
    bool m_applying = false;
};

} // namespace tmsl
