// The keeper of a container's children: design rectangles in the container's coordinates, whatever
// host holds a child and wherever it sits; one re-application per event-loop turn.
#include "runtime/child_geometry_keeper.h"

#include "tests/support/test_main.h"

#include <QPointer>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace tmsl;

namespace {

// A shown 400 x 300 container with one host page at (0, 30).
struct Ground {
    // The container is initialised first because the two members below are built from it. It owns
    // the page as a Qt parent, and the keeper is its child as well, so both plain pointers stay
    // valid as long as the container does.
    std::unique_ptr<QWidget> container = std::make_unique<QWidget>();
    QWidget *page = new QWidget(container.get());
    ChildGeometryKeeper *keeper = ChildGeometryKeeper::of(container.get());

    Ground()
    {
        container->resize(400, 300);
        // The page starts 30 pixels down, so a design y of 80 becomes 50 inside the page. A keeper
        // that ignored the offset of the host would be noticed.
        page->setGeometry(0, 30, 400, 270);
        container->show();
    }
    // Gives the place of a child in the coordinates of the design rectangles. mapTo needs the
    // container to be an ancestor of the child.
    QPoint inContainer(QWidget *child) const { return child->mapTo(container.get(), QPoint(0, 0)); }
};

} // namespace

// The tests check geometry either at once, after place or applyAll, or with a retry where the
// keeper reacts to an event and applies the rectangles in a later turn.
class TestChildGeometryKeeper : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void aContainerHasOneKeeper()
    {
        QWidget container;
        ChildGeometryKeeper *keeper = ChildGeometryKeeper::of(&container);
        QVERIFY(keeper);
        // A second request has to find the existing keeper, otherwise two of them would move the
        // same children.
        QCOMPARE(ChildGeometryKeeper::of(&container), keeper);
        QCOMPARE(keeper->parent(), &container);
        QCOMPARE(keeper->container(), &container);
        QCOMPARE(QString::fromLatin1(keeper->metaObject()->className()), QStringLiteral("tmsl::ChildGeometryKeeper"));
        QCOMPARE(ChildGeometryKeeper::of(nullptr), nullptr);
    }

    void aChildKeepsItsDesignPlaceWhereverItsHostMoves()
    {
        Ground ground;
        auto *child = new QWidget;
        // place both reparents the child and sets its geometry, converted to the host: y = 80 - 30
        // = 50.
        ground.keeper->place(child, ground.page, QRect(40, 80, 50, 20));
        QCOMPARE(child->parentWidget(), ground.page);
        QCOMPARE(child->geometry(), QRect(40, 50, 50, 20));

        // The page now starts at 64, so the child has to move to y = 80 - 64 = 16 inside it to
        // stay at 80 in the container.
        ground.page->move(0, 64);
        QTRY_COMPARE(ground.inContainer(child), QPoint(40, 80));
        QCOMPARE(child->size(), QSize(50, 20));
        ground.page->setGeometry(0, 0, 400, 300);
        QTRY_COMPARE(child->geometry(), QRect(40, 80, 50, 20));
    }

    void theContainerItselfAddsNoOffset()
    {
        Ground ground;
        auto *child = new QWidget;
        ground.keeper->place(child, ground.container.get(), QRect(7, 9, 30, 10));
        QCOMPARE(child->parentWidget(), ground.container.get());
        QCOMPARE(child->geometry(), QRect(7, 9, 30, 10));
        // The child is pushed out of place by hand, and the resize of the container then brings
        // the re-application that restores it.
        child->move(0, 0);
        ground.container->resize(420, 300);
        QTRY_COMPARE(child->geometry(), QRect(7, 9, 30, 10));
    }

    void manyEventsInOneTurnGiveOneApplication()
    {
        Ground ground;
        auto *child = new QWidget;
        ground.keeper->place(child, ground.page, QRect(40, 80, 50, 20));
        // Events left over from showing and placing are handled first, so that they do not count
        // towards the application measured below.
        QCoreApplication::processEvents();
        const quint64 before = ground.keeper->applications();
        // No event loop turns inside this loop, so a thousand geometry changes pile up. The last
        // pass (i = 499) leaves the page at y = 32, and the child must be placed for that
        // position.
        for (int i = 0; i < 500; ++i) {
            ground.page->move(0, 30 + i % 7);
            ground.page->resize(400, 270 + i % 5);
        }
        ground.container->resize(410, 300);
        QCoreApplication::processEvents();
        QCOMPARE(ground.keeper->applications(), before + 1);
        QCOMPARE(ground.inContainer(child), QPoint(40, 80));
        // Nothing moved since: no further application follows.
        QCoreApplication::processEvents();
        QCOMPARE(ground.keeper->applications(), before + 1);
    }

    void placingAChildAgainKeepsItsNewestRectangle()
    {
        Ground ground;
        auto *child = new QWidget;
        ground.keeper->place(child, ground.container.get(), QRect(1, 2, 3, 4));
        // The second call replaces the first rectangle and host. Had both been kept, applyAll
        // could put the child back at (1, 2).
        ground.keeper->place(child, ground.page, QRect(10, 40, 30, 20));
        child->move(0, 0);
        ground.keeper->applyAll();
        QCOMPARE(child->parentWidget(), ground.page);
        QCOMPARE(child->geometry(), QRect(10, 10, 30, 20));
    }

    void goneChildrenAreSkipped()
    {
        Ground ground;
        auto *gone = new QWidget;
        auto *kept = new QWidget;
        ground.keeper->place(gone, ground.page, QRect(0, 30, 10, 10));
        ground.keeper->place(kept, ground.page, QRect(20, 50, 10, 10));
        // The child is deleted without telling the keeper, which must notice by itself and still
        // serve the children that remain.
        delete gone;
        kept->move(0, 0);
        ground.keeper->applyAll();
        QCOMPARE(kept->geometry(), QRect(20, 20, 10, 10));
    }

    // A child that was given to a widget outside the container is no longer the keeper's to move.
    void aChildTakenOutOfTheContainerIsLeftAlone()
    {
        Ground ground;
        QWidget elsewhere;
        auto *child = new QWidget;
        ground.keeper->place(child, ground.page, QRect(40, 80, 50, 20));
        // The child now belongs to a widget that is not below the container, so its old rectangle
        // has no meaning there.
        child->setParent(&elsewhere);
        child->setGeometry(1, 1, 5, 5);
        ground.keeper->applyAll();
        QCOMPARE(child->geometry(), QRect(1, 1, 5, 5));
    }

    void nullChildOrHostPlacesNothing()
    {
        Ground ground;
        auto child = std::make_unique<QWidget>();
        ground.keeper->place(nullptr, ground.page, QRect(1, 1, 1, 1));
        ground.keeper->place(child.get(), nullptr, QRect(1, 1, 1, 1));
        // Without a host the child must stay without a parent; it still belongs to the unique_ptr
        // of this test.
        QCOMPARE(child->parentWidget(), nullptr);
    }
};

TMSL_TEST_MAIN(TestChildGeometryKeeper)
#include "tst_child_geometry_keeper.moc"
