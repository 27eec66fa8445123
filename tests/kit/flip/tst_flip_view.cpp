/*
 * Tests the flip view from outside: its bounds, its image list and index, the arrows, the wheel
 * and the painted result. Enter and wheel events are built by hand and sent directly, so no real
 * pointer has to move. Painted output is judged by single pixels of plain coloured images, where
 * position and blending can be worked out beforehand. Some steps depend on time: arrows fade in,
 * and the wheel is locked for a while after each step, which is why several tests wait.
 */
#include "kit/flip/flip_view.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QEnterEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace LumoraQt;

namespace {

QImage flipFilled(const QColor &color, const QSize &size = QSize(40, 30))
{
    // RGB32 carries no alpha, so the premultiplied format checked later can only come from a
    // conversion inside the view.
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

void flipEnter(FlipView *view, const QPoint &pos)
{
    QEnterEvent event(pos, view->mapToGlobal(pos), view->mapToGlobal(pos));
    QCoreApplication::sendEvent(view, &event);
}

// Returns whether the view accepted the event. Qt offers an ignored wheel event to the parent, so
// false means that a surrounding scroll area could scroll on.
bool flipWheel(FlipView *view, int deltaY)
{
    const QPointF pos(view->width() / 2.0, view->height() / 2.0);
    QWheelEvent event(pos, view->mapToGlobal(pos), QPoint(), QPoint(0, deltaY), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(view, &event);
    return event.isAccepted();
}

} // namespace

class TstFlipView : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init() { test::resetKit(); }

    void defaults()
    {
        FlipView view;
        QCOMPARE(view.sizeHint(), QSize(480, 270));
        QCOMPARE(view.minimumSize(), QSize(480, 270));
        QCOMPARE(view.currentIndex(), -1);
        QVERIFY(view.isHorizontal());
        QVERIFY(!VerticalFlipView().isHorizontal());
        QCOMPARE(view.property("lqw").toString(), QStringLiteral("FlipView"));
        view.resize(480, 270);
        const QImage painted = test::renderPainted(&view);
        // Every 17th pixel in both directions is enough to notice a stray background; with no
        // images the view must stay transparent.
        for (int y = 0; y < painted.height(); y += 17) {
            for (int x = 0; x < painted.width(); x += 17)
                QCOMPARE(painted.pixelColor(x, y).alpha(), 0);
        }
    }

    void settersBoundTheirValues()
    {
        FlipView view;
        // Each side is raised to 1 separately, and the minimum size follows the item size.
        view.setItemSize(QSize(0, -4));
        QCOMPARE(view.itemSize(), QSize(1, 1));
        QCOMPARE(view.minimumSize(), QSize(1, 1));
        view.setBorderRadius(-3);
        QCOMPARE(view.borderRadius(), 0);
        view.setSpacing(-1);
        QCOMPARE(view.spacing(), 0);
        // NaN compares false with every limit, so an ordinary range check can let it through; the
        // setter has to turn it into 0.
        view.setPreviousButtonOpacity(qQNaN());
        QCOMPARE(view.previousButtonOpacity(), 0.0);
        view.setNextButtonOpacity(4);
        QCOMPARE(view.nextButtonOpacity(), 1.0);
    }

    void imagesAndIndexWithoutSignals()
    {
        FlipView view;
        QSignalSpy spy(&view, &FlipView::currentIndexChanged);
        view.addImage(QImage());
        QCOMPARE(view.count(), 0);
        view.addImage(flipFilled(Qt::red));
        // The first image selects itself without a signal, as the count of one further down
        // confirms.
        QCOMPARE(view.currentIndex(), 0);
        QCOMPARE(view.image(0).format(), QImage::Format_ARGB32_Premultiplied);
        QVERIFY(view.image(5).isNull());
        view.addImage(QPixmap::fromImage(flipFilled(Qt::blue)));
        view.setCurrentIndex(1);
        view.setCurrentIndex(9);
        view.setCurrentIndex(-1);
        // Only the step from 0 to 1 counts. The indexes 9 and -1 lie outside the two images and
        // are ignored.
        QCOMPARE(spy.size(), 1);
        view.clear();
        QCOMPARE(view.currentIndex(), -1);
        QCOMPARE(view.count(), 0);
        QCOMPARE(spy.size(), 1);
    }

    void pathsAreReadWithAReader()
    {
        QTemporaryDir dir;
        const QString good = dir.filePath(QStringLiteral("a.png"));
        QVERIFY(flipFilled(Qt::green).save(good));
        const QString bad = dir.filePath(QStringLiteral("b.png"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The name ends in .png but the content is text, so it is the decoding that must fail, not
        // a check of the suffix.
        file.write("not an image");
        // Closing flushes the text to disk before the view opens the same file.
        file.close();
        FlipView view;
        QVERIFY(!view.addImage(bad));
        QVERIFY(!view.addImage(dir.filePath(QStringLiteral("missing.png"))));
        QCOMPARE(view.count(), 0);
        QVERIFY(view.addImage(good));
        view.addImages(QList<QString>{bad, good});
        // The list skips the unreadable path and still takes the good one after it: 1 + 1 = 2.
        QCOMPARE(view.count(), 2);
    }

    void arrowsFadeInOnlyWhereAStepIsPossible()
    {
        FlipView single;
        single.addImage(flipFilled(Qt::red));
        single.show();
        flipEnter(&single, QPoint(100, 100));
        // A fixed wait, because the opacity is 0 from the start and a retrying compare would pass
        // at once, before a wrong fade could begin.
        QTest::qWait(200);
        QCOMPARE(single.previousButtonOpacity(), 0.0);
        QCOMPARE(single.nextButtonOpacity(), 0.0);

        FlipView view;
        view.addImages(QList<QImage>{flipFilled(Qt::red), flipFilled(Qt::green), flipFilled(Qt::blue)});
        view.show();
        flipEnter(&view, QPoint(100, 100));
        QTRY_COMPARE_WITH_TIMEOUT(view.nextButtonOpacity(), 1.0, 1000);
        // At index 0 of three there is a next image but no previous one, so just one arrow fades
        // in.
        QCOMPARE(view.previousButtonOpacity(), 0.0);
    }

    void wheelStepsOncePerLockAndPassesOnAtTheEnd()
    {
        FlipView view;
        view.addImages(QList<QImage>{flipFilled(Qt::red), flipFilled(Qt::green), flipFilled(Qt::blue)});
        QVERIFY(flipWheel(&view, -120));
        // Inside the lock a turn is accepted but does not step, so three quick turns move only
        // from 0 to 1.
        QVERIFY(flipWheel(&view, -120));
        QVERIFY(flipWheel(&view, -120));
        QCOMPARE(view.currentIndex(), 1);
        QTest::qWait(550);
        QVERIFY(flipWheel(&view, -120));
        QCOMPARE(view.currentIndex(), 2);
        // The lock has to run out first: it accepts turns without stepping, which would hide that
        // the last image passes them on.
        QTest::qWait(550);
        QVERIFY(!flipWheel(&view, -120));
        // A delta of 0 has no direction and is left to the parent as well.
        QVERIFY(!flipWheel(&view, 0));
        QCOMPARE(view.currentIndex(), 2);
    }

    void aReleaseOutsideThePressedArrowDoesNotStep()
    {
        FlipView view;
        view.addImages(QList<QImage>{flipFilled(Qt::red), flipFilled(Qt::green), flipFilled(Qt::blue)});
        // Starting in the middle leaves room both ways, so a wrong step in either direction would
        // change the index. At 0 a wrong step back would go unnoticed.
        view.setCurrentIndex(1);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        flipEnter(&view, QPoint(100, 100));
        const QPoint previous = view.previousButtonRect().center();
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, previous);
        // This point lies over the image, away from both arrows. A step needs press and release on
        // the same arrow.
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, QPoint(200, 100));
        QCOMPARE(view.currentIndex(), 1);
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, previous);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, previous);
        QCOMPARE(view.currentIndex(), 0);
        const QPoint next = view.nextButtonRect().center();
        QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, next);
        QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, next);
        QCOMPARE(view.currentIndex(), 1);
    }

    void aLargerViewCentresTheImageAndKeepsTheArrowsAtItsEdges()
    {
        FlipView view;
        view.resize(600, 400);
        // Centred: (600 - 480) / 2 = 60 and (400 - 270) / 2 = 65.
        QCOMPARE(view.imageRect(), QRectF(60, 65, 480, 270));
        QCOMPARE(view.previousButtonRect(), QRect(2, 181, 16, 38));
        // The arrows follow the widget, not the image: 600 - 2 - 16 = 582 across and (400 - 38) /
        // 2 = 181 down. The vertical view swaps the two calculations.
        QCOMPARE(view.nextButtonRect(), QRect(582, 181, 16, 38));
        VerticalFlipView vertical;
        vertical.resize(600, 400);
        QCOMPARE(vertical.previousButtonRect(), QRect(281, 2, 38, 16));
        QCOMPARE(vertical.nextButtonRect(), QRect(281, 382, 38, 16));

        view.addImage(flipFilled(Qt::red));
        const QImage painted = test::renderPainted(&view);
        QCOMPARE(painted.pixelColor(300, 200), QColor(Qt::red));
        // Just inside the image's corner. A 40 x 30 image fitted into 480 x 270 with its ratio
        // kept would be 360 wide and leave this pixel empty, so by default the whole item is
        // filled.
        QCOMPARE(painted.pixelColor(61, 66), QColor(Qt::red));
        QCOMPARE(painted.pixelColor(58, 200).alpha(), 0);
        QCOMPARE(painted.pixelColor(300, 63).alpha(), 0);
    }

    // A wide image of two halves, expanded into a square: the centred crop shows both colours
    // meeting in the middle, neither half stretched over all of it.
    void expandingCropsAroundTheCentre()
    {
        QImage image(400, 100, QImage::Format_RGB32);
        image.fill(Qt::red);
        for (int y = 0; y < 100; ++y) {
            for (int x = 200; x < 400; ++x)
                image.setPixelColor(x, y, Qt::blue);
        }
        FlipView view;
        // Must come before resize(): the minimum size follows the item size, and the default 480 x
        // 270 would keep the view from shrinking to 100 x 100.
        view.setItemSize(QSize(100, 100));
        view.resize(100, 100);
        view.setAspectRatioMode(Qt::KeepAspectRatioByExpanding);
        view.addImage(image);
        const QImage painted = test::renderPainted(&view);
        // The height already fits, so the image stays 400 wide and the crop covers columns 150 to
        // 249. Painted column 20 is source column 170, red, and column 80 is 230, blue. A crop
        // from the left edge would be red throughout.
        QVERIFY(test::sameColor(painted.pixelColor(20, 50), QColor(Qt::red), 8));
        QVERIFY(test::sameColor(painted.pixelColor(80, 50), QColor(Qt::blue), 8));
    }

    void hoveredArrowsPaintTheirBackground_data()
    {
        QTest::addColumn<int>("theme");
        QTest::addColumn<QColor>("background");
        QTest::newRow("light") << int(Theme::Light) << QColor(252, 252, 252, 217);
        QTest::newRow("dark") << int(Theme::Dark) << QColor(44, 44, 44, 245);
    }
    void hoveredArrowsPaintTheirBackground()
    {
        QFETCH(int, theme);
        QFETCH(QColor, background);
        ThemeManager::instance()->setTheme(Theme(theme));
        FlipView view;
        view.resize(480, 270);
        view.addImages(QList<QImage>{flipFilled(Qt::red), flipFilled(Qt::green)});
        // Sets the opacity directly, so the background is painted at full strength without waiting
        // for a fade.
        view.setNextButtonOpacity(1);
        const QImage painted = test::renderPainted(&view);
        const QRect next = view.nextButtonRect();
        // Over the red image, the translucent background blends with red.
        QColor expected;
        // Source-over blending by hand: red has a full red channel, which adds 1 - a, and no green
        // or blue. In the light theme a = 217 / 255, giving about (252, 214, 214).
        const double a = background.alphaF();
        expected.setRgbF(background.redF() * a + (1 - a), background.greenF() * a, background.blueF() * a);
        const QColor corner = painted.pixelColor(next.left() + 2, next.top() + 6);
        QVERIFY2(test::sameColor(corner, expected, 4), qPrintable(test::colorText(corner)));
    }
};

TMSL_TEST_MAIN(TstFlipView)

#include "tst_flip_view.moc"
