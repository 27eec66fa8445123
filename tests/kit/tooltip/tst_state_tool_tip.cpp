/*
 * Tests the small progress card: its spinner, its layout, how cards stack inside a parent, and how
 * a card leaves when its work is done or its close button is clicked. Cards mostly come from
 * showIn on a parent of known size, so positions can be checked to the pixel. Finishing starts a
 * delayed fade that deletes the card, whereas closing only hides it, so these tests keep the card
 * in a QPointer. Timers and the fade run in the event loop, which the tests drive with qWait and
 * QTRY.
 */
#include "kit/theme.h"
#include "kit/tooltip/state_tool_tip.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QGraphicsOpacityEffect>
#include <QPointer>
#include <QPropertyAnimation>
#include <QSignalSpy>
#include <QTest>

using namespace LumoraQt;

class TstStateToolTip : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    // In C++ the remainder keeps the sign of the dividend, so negative angles need a further step:
    // -725 % 360 is -5, and adding 360 gives 355. A full turn becomes 0, so the stored range is 0
    // to 359.
    void angleStaysWithinATurn_data()
    {
        QTest::addColumn<int>("angle");
        QTest::addColumn<int>("stored");
        QTest::newRow("negative") << -30 << 330;
        QTest::newRow("two turns and 5") << 725 << 5;
        QTest::newRow("full turn") << 360 << 0;
        QTest::newRow("plain") << 40 << 40;
        QTest::newRow("far negative") << -725 << 355;
    }
    void angleStaysWithinATurn()
    {
        QFETCH(int, angle);
        QFETCH(int, stored);
        StateToolTip tip(QStringLiteral("Busy"), QStringLiteral("Working"));
        tip.setRotateAngle(angle);
        QCOMPARE(tip.rotateAngle(), stored);
    }

    void spinnerTurnsWhileShown()
    {
        QWidget parent;
        parent.resize(800, 600);
        StateToolTip *tip = StateToolTip::showIn(&parent, QStringLiteral("Busy"), QStringLiteral("Working"));
        parent.show();
        QCOMPARE(tip->rotateTimer()->interval(), 50);
        QVERIFY(tip->rotateTimer()->isActive());
        QCOMPARE(tip->deltaAngle(), 20);
        // Called by hand before the event loop runs, so exactly one step of 20 is seen. The QTRY
        // below then proves that the timer calls it too.
        tip->rotateTick();
        QCOMPARE(tip->rotateAngle(), 20);
        QTRY_VERIFY(tip->rotateAngle() > 20);
        tip->hide();
        // A hidden card must not keep waking the event loop every 50 ms.
        QVERIFY(!tip->rotateTimer()->isActive());
    }

    void sizeFollowsTheWiderLabel()
    {
        StateToolTip tip(QStringLiteral("T"), QStringLiteral("C"));
        // Pins the title's width so the result does not depend on the font. setTitle has to
        // follow, since it makes the card measure its labels again.
        tip.titleLabel()->setFixedWidth(60);
        tip.setTitle(QStringLiteral("Title"));
        QCOMPARE(tip.contentLabel()->width(), 200);
        // The wider label decides: 200 + 56 = 256, the title's 60 does not count. The close button
        // then sits at 256 - 24 = 232.
        QCOMPARE(tip.size(), QSize(256, 51));
        QCOMPARE(tip.closeButton()->pos(), QPoint(232, 19));
        QCOMPARE(tip.titleLabel()->pos(), QPoint(32, 9));
        QCOMPARE(tip.contentLabel()->pos(), QPoint(12, 27));
        QCOMPARE(tip.closeButton()->size(), QSize(12, 12));
        QCOMPARE(tip.property("lqw").toString(), QStringLiteral("StateToolTip"));
    }

    void textsArePlain()
    {
        StateToolTip tip(QStringLiteral("<b>pump</b>"), QStringLiteral("a < b"));
        QCOMPARE(tip.titleLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(tip.contentLabel()->textFormat(), Qt::PlainText);
        QCOMPARE(tip.title(), QStringLiteral("<b>pump</b>"));
    }

    void cardsStackDownwards()
    {
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        StateToolTip *first = StateToolTip::showIn(&parent, QStringLiteral("T"), QStringLiteral("C"));
        first->titleLabel()->setFixedWidth(60);
        first->setTitle(QStringLiteral("T"));
        // showIn placed the card using its original size, so it is placed again now that its width
        // is 256.
        first->move(first->suitablePosition(&parent));
        // Right-aligned with a gap of 24: 800 - 256 - 24 = 520. The first slot starts at y = 50.
        QCOMPARE(first->pos(), QPoint(520, 50));
        StateToolTip *second = StateToolTip::showIn(&parent, QStringLiteral("T"), QStringLiteral("C"));
        second->titleLabel()->setFixedWidth(60);
        second->setTitle(QStringLiteral("T"));
        // The next slot lies below the first card: 50 + 51 + 16 = 117. Once the first card is
        // hidden its slot counts as free again.
        QCOMPARE(second->suitablePosition(&parent), QPoint(520, 117));
        first->hide();
        QCOMPARE(second->suitablePosition(&parent), QPoint(520, 50));

        StateToolTip loose(QStringLiteral("T"), QStringLiteral("C"));
        QCOMPARE(loose.suitablePosition(nullptr), QPoint(0, 0));
    }

    // The page fills the parent, so each slot already has a child widget in it. The card must
    // still appear, on top in the first slot, rather than be pushed out of the parent.
    void aCoveredCornerFallsBackToTheFirstSlot()
    {
        QWidget parent;
        parent.resize(800, 900);
        auto *page = new QWidget(&parent);
        page->setGeometry(0, 0, 800, 900);
        parent.show();
        StateToolTip *tip = StateToolTip::showIn(&parent, QStringLiteral("T"), QStringLiteral("C"));
        QCOMPARE(tip->pos(), QPoint(800 - tip->width() - 24, 50));
    }

    void doneFadesOutAndDeletes()
    {
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        QPointer<StateToolTip> tip = StateToolTip::showIn(&parent, QStringLiteral("T"), QStringLiteral("C"));
        QSignalSpy done(tip.data(), &StateToolTip::doneChanged);
        QElapsedTimer clock;
        clock.start();
        tip->setDone(true);
        // Repeating the same value must neither emit again nor start a second fade.
        tip->setDone(true);
        QCOMPARE(done.size(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QTest::qWait(800);
        // 800 ms after being done the card is still there with its fade not started, so the user
        // has time to read the result.
        QVERIFY(tip);
        QCOMPARE(tip->fadeAnimation()->state(), QAbstractAnimation::Stopped);
        QTRY_VERIFY_WITH_TIMEOUT(!tip, 3000);
        // The clock started before setDone, so a slow machine can only lengthen the time and this
        // lower limit stays valid.
        QVERIFY(clock.elapsed() >= 1200);
    }

    void backToBusyCancelsTheFade()
    {
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        QPointer<StateToolTip> tip = StateToolTip::showIn(&parent, QStringLiteral("T"), QStringLiteral("C"));
        tip->setDone(true);
        // Starts the fade at once instead of waiting for the delay, so that the next step
        // interrupts a running one.
        tip->fadeOut();
        QCOMPARE(tip->fadeAnimation()->state(), QAbstractAnimation::Running);
        QVERIFY(!tip->rotateTimer()->isActive());
        tip->setDone(false);
        QCOMPARE(tip->fadeAnimation()->state(), QAbstractAnimation::Stopped);
        auto *effect = qobject_cast<QGraphicsOpacityEffect *>(tip->graphicsEffect());
        QVERIFY(effect);
        // The opacity has to be put back as well; stopping alone would leave the card half
        // transparent.
        QCOMPARE(effect->opacity(), 1.0);
        QVERIFY(tip->rotateTimer()->isActive());
        // Waits past the 1200 ms checked in doneFadesOutAndDeletes, so a delayed fade left over
        // from setDone(true) would have begun by now.
        QTest::qWait(1400);
        QVERIFY(tip);
    }

    void closeButtonHidesWithoutDeleting()
    {
        QWidget parent;
        parent.resize(800, 600);
        parent.show();
        QPointer<StateToolTip> tip = StateToolTip::showIn(&parent, QStringLiteral("T"), QStringLiteral("C"));
        QSignalSpy closed(tip.data(), &StateToolTip::closedSignal);
        tip->closeButton()->click();
        QCOMPARE(closed.size(), 1);
        QVERIFY(tip->isHidden());
        // Runs any pending deleteLater right now. Without this the card would still exist even if
        // its deletion had been requested, and the check below would prove nothing.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(tip);
        QCOMPARE(tip->title(), QStringLiteral("T"));
    }

    void iconsTakeTheLabelColour_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<bool>("iconLight");
        QTest::newRow("light") << int(Theme::Light) << true;
        QTest::newRow("dark") << int(Theme::Dark) << false;
    }
    // The icon contrasts with the card: light on the light theme's card, dark on the dark one.
    void iconsTakeTheLabelColour()
    {
        QFETCH(int, theme);
        QFETCH(bool, iconLight);
        ThemeManager::instance()->setTheme(Theme(theme));
        StateToolTip tip(QStringLiteral("T"), QStringLiteral("C"));
        tip.setDone(true);
        const QImage image = LumoraQt::test::renderWidget(&tip);
        // The brightest or darkest pixel of the completed icon tells its colour.
        int extreme = iconLight ? 0 : 255;
        // Scans the 16 x 16 area from (11, 10) to (26, 25). It ends before the title at x = 32 and
        // the content at y = 27, so text pixels cannot affect the result. Only the extreme counts,
        // since the edges of the icon blend into the card.
        for (int y = 10; y < 26; ++y) {
            for (int x = 11; x < 27; ++x) {
                const int value = qGray(image.pixel(x, y));
                extreme = iconLight ? qMax(extreme, value) : qMin(extreme, value);
            }
        }
        QVERIFY2(iconLight ? extreme > 220 : extreme < 40, qPrintable(QString::number(extreme)));
    }
};

TMSL_TEST_MAIN(TstStateToolTip)
#include "tst_state_tool_tip.moc"
