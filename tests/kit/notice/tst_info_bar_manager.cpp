/*
 * Checks how notification bars are stacked along the edges of their parent, with exact pixel
 * positions. infoBarOfSize() shows bars of fixed size, and showing one is what hands it to the
 * manager of its position. The manager leaves its animations on the bar as the properties
 * "slideAni" and "dropAni", which infoBarAnimation() reads back. State that must hold at once is
 * compared directly, while final positions use QTRY_COMPARE, since animations advance in the event
 * loop. The positions follow from a margin of 24 and a spacing of 16.
 */
#include "kit/notice/info_bar.h"
#include "kit/notice/info_bar_manager.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPointer>
#include <QPropertyAnimation>
#include <QTest>

#include <memory>

using namespace LumoraQt;

namespace {

// The duration of -1 keeps the bar open for the whole test. The size is fixed before show(),
// because the target position is worked out from it when the bar appears. The parent owns the bar.
InfoBar *infoBarOfSize(const QSize &size, InfoBarPosition position, QWidget *parent)
{
    auto *bar = new InfoBar(InfoBarIcon::Information, QStringLiteral("t"), QStringLiteral("c"), Qt::Horizontal,
                            true, -1, position, parent);
    bar->setFixedSize(size);
    bar->show();
    return bar;
}

// Gives null when the property was never set or holds something other than a QPropertyAnimation,
// so a null result can be used to show that a bar has no such animation.
QPropertyAnimation *infoBarAnimation(InfoBar *bar, const char *name)
{
    return qobject_cast<QPropertyAnimation *>(bar->property(name).value<QObject *>());
}

} // namespace

class TstInfoBarManager : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void oneManagerPerPosition()
    {
        for (int position = 0; position <= 5; ++position) {
            InfoBarManager *manager = InfoBarManager::make(static_cast<InfoBarPosition>(position));
            QVERIFY(manager);
            // Asking twice must give the same object, as the list of stacked bars lives in it. A
            // second manager for a position would know nothing of the first one's bars and place
            // new ones on top of them.
            QCOMPARE(InfoBarManager::make(static_cast<InfoBarPosition>(position)), manager);
            QCOMPARE(manager->spacing(), 16);
            QCOMPARE(manager->margin(), 24);
        }
        QVERIFY(qobject_cast<TopRightInfoBarManager *>(InfoBarManager::make(InfoBarPosition::TopRight)));
        QVERIFY(qobject_cast<BottomLeftInfoBarManager *>(InfoBarManager::make(InfoBarPosition::BottomLeft)));
        // None and values outside 0 to 5 give null, so a caller has to check the result before
        // using it.
        QVERIFY(!InfoBarManager::make(InfoBarPosition::None));
        QVERIFY(!InfoBarManager::make(static_cast<InfoBarPosition>(7)));
        QVERIFY(!InfoBarManager::make(static_cast<InfoBarPosition>(-1)));
    }

    void barsStackPerPosition_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QPoint>("first");
        QTest::addColumn<QPoint>("second");
        QTest::addColumn<QPoint>("secondSlideStart");
        // In a window of 800 by 600 the right-hand x is 800 - 300 - 24 = 476 and the centred one
        // (800 - 300) / 2 = 250. From the top the second bar sits at 24 + 60 + 16 = 100. From the
        // bottom the first is at 600 - 24 - 60 = 516 and the second at 516 - 16 - 80 = 420. Side
        // positions slide in from just outside the parent, x = 800 or -300, and centred ones from
        // 16 pixels nearer the edge.
        QTest::newRow("TopRight") << 1 << QPoint(476, 24) << QPoint(476, 100) << QPoint(800, 100);
        QTest::newRow("BottomRight") << 4 << QPoint(476, 516) << QPoint(476, 420) << QPoint(800, 420);
        QTest::newRow("Top") << 0 << QPoint(250, 24) << QPoint(250, 100) << QPoint(250, 84);
        QTest::newRow("TopLeft") << 2 << QPoint(24, 24) << QPoint(24, 100) << QPoint(-300, 100);
        QTest::newRow("Bottom") << 3 << QPoint(250, 516) << QPoint(250, 420) << QPoint(250, 436);
        QTest::newRow("BottomLeft") << 5 << QPoint(24, 516) << QPoint(24, 420) << QPoint(-300, 420);
    }

    void barsStackPerPosition()
    {
        QFETCH(int, position);
        QFETCH(QPoint, first);
        QFETCH(QPoint, second);
        QFETCH(QPoint, secondSlideStart);
        QWidget window;
        window.resize(800, 600);
        window.show();
        const auto where = static_cast<InfoBarPosition>(position);
        InfoBar *a = infoBarOfSize(QSize(300, 60), where, &window);
        InfoBar *b = infoBarOfSize(QSize(300, 80), where, &window);
        // Read before the event loop runs, so the start and end values are those set while the bar
        // was being shown.
        QPropertyAnimation *slide = infoBarAnimation(b, "slideAni");
        QVERIFY(slide);
        QCOMPARE(slide->startValue().toPoint(), secondSlideStart);
        QCOMPARE(slide->endValue().toPoint(), second);
        QCOMPARE(slide->duration(), 200);
        QCOMPARE(slide->easingCurve().type(), QEasingCurve::OutQuad);
        // The first bar of a parent has no drop animation; later ones do.
        QVERIFY(!infoBarAnimation(a, "dropAni"));
        QVERIFY(infoBarAnimation(b, "dropAni"));
        QTRY_COMPARE(a->pos(), first);
        QTRY_COMPARE(b->pos(), second);
    }

    void closingOneMovesTheOthersTogether()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        InfoBar *a = infoBarOfSize(QSize(300, 60), InfoBarPosition::TopRight, &window);
        InfoBar *b = infoBarOfSize(QSize(300, 80), InfoBarPosition::TopRight, &window);
        InfoBar *c = infoBarOfSize(QSize(300, 40), InfoBarPosition::TopRight, &window);
        // The third bar comes to rest at 24 + 60 + 16 + 80 + 16 = 196. Waiting for it makes sure
        // the drop checked below starts from a settled position.
        QTRY_COMPARE(c->pos(), QPoint(476, 196));
        a->close();
        // close() takes the bar out of the list before it returns, and the remaining ones keep
        // their order.
        QCOMPARE(InfoBarManager::make(InfoBarPosition::TopRight)->bars(&window), (QList<InfoBar *>{b, c}));
        QPropertyAnimation *dropB = infoBarAnimation(b, "dropAni");
        QPropertyAnimation *dropC = infoBarAnimation(c, "dropAni");
        QCOMPARE(dropB->state(), QAbstractAnimation::Running);
        QCOMPARE(dropC->state(), QAbstractAnimation::Running);
        QCOMPARE(dropC->startValue().toPoint(), QPoint(476, 196));
        // With the first bar gone, the second moves to 24 and the third to 24 + 80 + 16 = 120.
        // Both animations are already running here, so the bars move side by side and not one
        // after the other.
        QCOMPARE(dropC->endValue().toPoint(), QPoint(476, 120));
        QCOMPARE(dropB->duration(), 200);
        QTRY_COMPARE(b->pos(), QPoint(476, 24));
        QTRY_COMPARE(c->pos(), QPoint(476, 120));
    }

    void aDestroyedBarIsForgottenAfterItsDestructor()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        InfoBar *a = infoBarOfSize(QSize(300, 60), InfoBarPosition::BottomRight, &window);
        InfoBar *b = infoBarOfSize(QSize(300, 80), InfoBarPosition::BottomRight, &window);
        QTRY_COMPARE(b->pos(), QPoint(476, 420));
        // Deleting skips close(), so the manager has to learn of it from the destruction itself.
        // The list is correct at once, but the remaining bar moves later, to 600 - 24 - 80 = 496.
        delete a;
        InfoBarManager *manager = InfoBarManager::make(InfoBarPosition::BottomRight);
        QCOMPARE(manager->bars(&window), QList<InfoBar *>{b});
        // Queued: the move starts once control is back in the event loop.
        QCOMPARE(infoBarAnimation(b, "dropAni")->state(), QAbstractAnimation::Stopped);
        QTRY_COMPARE(b->pos(), QPoint(476, 496));
    }

    void parentResizeMovesAtOnce()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        InfoBar *a = infoBarOfSize(QSize(300, 60), InfoBarPosition::BottomRight, &window);
        InfoBar *b = infoBarOfSize(QSize(300, 80), InfoBarPosition::BottomRight, &window);
        // The slide has to be over before the resize, or a running animation could write its old
        // target over the new position.
        QTRY_COMPARE(b->pos(), QPoint(476, 420));
        window.resize(1000, 700);
        // Compared without waiting, so a resize must place the bars directly: x = 1000 - 300 - 24
        // = 676, y = 700 - 24 - 60 = 616, then 616 - 16 - 80 = 520.
        QCOMPARE(a->pos(), QPoint(676, 616));
        QCOMPARE(b->pos(), QPoint(676, 520));
    }

    void destroyedParentLeavesNothing()
    {
        InfoBarManager *manager = InfoBarManager::make(InfoBarPosition::TopRight);
        auto window = std::make_unique<QWidget>();
        // Kept as a bare address to ask the manager about after the window is destroyed.
        QWidget *address = window.get();
        window->resize(800, 600);
        window->show();
        infoBarOfSize(QSize(300, 60), InfoBarPosition::TopRight, window.get());
        infoBarOfSize(QSize(300, 80), InfoBarPosition::TopRight, window.get());
        QVERIFY(manager->knowsParent(address));
        window.reset();
        QVERIFY(!manager->knowsParent(address));
        // Runs whatever the destruction left queued before a new parent exists.
        QCoreApplication::processEvents();

        // A new parent, possibly at the same address, starts a fresh stack.
        QWidget next;
        next.resize(800, 600);
        next.show();
        InfoBar *fresh = infoBarOfSize(QSize(300, 60), InfoBarPosition::TopRight, &next);
        QCOMPARE(manager->bars(&next), QList<InfoBar *>{fresh});
        // Two left-over entries of 60 and 80 pixels would put this bar at y = 196 and not at 24.
        QTRY_COMPARE(fresh->pos(), QPoint(476, 24));
    }

    void showingTwiceStacksOnce()
    {
        QWidget window;
        window.resize(800, 600);
        window.show();
        InfoBar *a = infoBarOfSize(QSize(300, 60), InfoBarPosition::Top, &window);
        a->hide();
        a->show();
        QCOMPARE(InfoBarManager::make(InfoBarPosition::Top)->bars(&window), QList<InfoBar *>{a});
    }

    void aWideTopBarGetsANegativeX()
    {
        QWidget window;
        window.resize(200, 300);
        window.show();
        InfoBar *a = infoBarOfSize(QSize(300, 60), InfoBarPosition::Top, &window);
        // The centred x is (200 - 300) / 2 = -50. It is not held at 0, so a bar that is too wide
        // sticks out equally on both sides.
        QTRY_COMPARE(a->pos(), QPoint(-50, 24));
    }

    void barsWithoutParentOrPositionAreNotStacked()
    {
        InfoBar orphan(InfoBarIcon::Warning, QStringLiteral("t"), QString(), Qt::Horizontal, true, -1,
                       InfoBarPosition::TopRight, nullptr);
        // Calls add() directly, as a bar with a position but no parent has nothing to be placed
        // in. The missing property shows that no slide was prepared.
        InfoBarManager::make(InfoBarPosition::TopRight)->add(&orphan);
        QVERIFY(!orphan.property("slideAni").isValid());

        QWidget window;
        window.resize(400, 300);
        InfoBar *none = new InfoBar(InfoBarIcon::Warning, QStringLiteral("t"), QString(), Qt::Horizontal, true, -1,
                                    InfoBarPosition::None, &window);
        // With position None the place chosen by the caller must survive the show event that
        // reaches the bar together with its window.
        none->move(5, 6);
        window.show();
        QCOMPARE(none->pos(), QPoint(5, 6));
        QVERIFY(!none->property("slideAni").isValid());
    }
};

TMSL_TEST_MAIN(TstInfoBarManager)
#include "tst_info_bar_manager.moc"
