/*
 * Tests a picture label's sizing, corner radii, click signal and file loading, and the sizing and
 * stretching of its pixmap counterpart. Pictures are solid colours made in memory, so a rendered
 * pixel tells at once whether the picture covers that spot. Mouse input is sent straight to the
 * widget as an event, and file tests work in a temporary directory that is removed when the test
 * ends.
 */
#include "kit/label/image_label.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace LumoraQt;

namespace {

// The format has an alpha channel, and an opaque colour fills it with 255, so transparency in a
// rendered label comes from the label's clipping.
QImage imageLabelSolid(const QSize &size, const QColor &color)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(color);
    return image;
}

// Sends a release with no press before it, so the label has to decide on the release alone.
// Delivery is synchronous, which lets the caller read its signal spy right after the call.
void imageLabelRelease(QWidget *widget, const QPointF &pos, Qt::MouseButton button)
{
    QMouseEvent release(QEvent::MouseButtonRelease, pos, widget->mapToGlobal(pos), button, Qt::NoButton,
                        Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &release);
}

} // namespace

class TstImageLabel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { LumoraQt::test::resetKit(); }

    void pictureSizesTheLabel()
    {
        ImageLabel label(imageLabelSolid(QSize(200, 130), Qt::blue));
        QCOMPARE(label.size(), QSize(200, 130));
        QCOMPARE(label.property("lqw").toString(), QStringLiteral("ImageLabel"));
        QVERIFY(!label.isNull());
        label.scaledToWidth(50);
        // The height follows the picture's proportion and is cut to a whole pixel: 50 * 130 / 200
        // = 32.5 gives 32.
        QCOMPARE(label.size(), QSize(50, 32));
        label.scaledToHeight(65);
        // The width is worked out from the 200 by 130 picture, 65 * 200 / 130 = 100. Working from
        // the current 50 by 32 label would give 101.
        QCOMPARE(label.size(), QSize(100, 65));
        label.setScaledSize(QSize(30, 40));
        QCOMPARE(label.size(), QSize(30, 40));
        // The picture itself is never rescaled.
        QCOMPARE(label.image().size(), QSize(200, 130));
    }

    void scalingWithoutPictureDoesNothing()
    {
        ImageLabel label;
        label.setFixedSize(20, 20);
        label.scaledToWidth(50);
        label.scaledToHeight(50);
        label.setScaledSize(QSize(70, 70));
        QCOMPARE(label.size(), QSize(20, 20));
    }

    void radiiAreNeverNegative()
    {
        ImageLabel label;
        // The arguments run top left, top right, bottom left, bottom right. The -5 becomes 0 and
        // the other corners keep their values.
        label.setBorderRadius(-5, 3, 0, 10);
        QCOMPARE(label.topLeftRadius(), 0);
        QCOMPARE(label.topRightRadius(), 3);
        QCOMPARE(label.bottomLeftRadius(), 0);
        QCOMPARE(label.bottomRightRadius(), 10);
        QCOMPARE(label.borderRadius(), 0);
        label.setBottomLeftRadius(6);
        QCOMPARE(label.bottomLeftRadius(), 6);
        QCOMPARE(label.bottomRightRadius(), 10);
        // Writing the single-value property overrides corners that were set one by one: the 3 and
        // the 10 both become 4.
        label.setProperty("borderRadius", 4);
        QCOMPARE(label.topRightRadius(), 4);
        QCOMPARE(label.bottomRightRadius(), 4);
    }

    void roundedCornersAreClipped()
    {
        ImageLabel label(imageLabelSolid(QSize(20, 20), Qt::red));
        // The 20 by 20 picture is stretched over 40 by 40, so the corner pixels below belong to
        // the picture unless a radius cuts them off.
        label.setFixedSize(40, 40);
        label.setBorderRadius(-5, 3, 0, 10);
        const QImage image = LumoraQt::test::renderPainted(&label);
        QCOMPARE(image.pixelColor(0, 0).alpha(), 255);
        QCOMPARE(image.pixelColor(0, 39).alpha(), 255);
        // With a radius of 3 the arc just grazes the outermost pixel, so a trace of alpha may
        // remain. The radius of 10 at the bottom right leaves its corner pixel wholly outside,
        // hence exactly 0 there.
        QVERIFY(image.pixelColor(39, 0).alpha() < 40);
        QCOMPARE(image.pixelColor(39, 39).alpha(), 0);
        QCOMPARE(image.pixelColor(20, 20), QColor(Qt::red));
    }

    void onlyALeftReleaseInsideClicks()
    {
        ImageLabel label(imageLabelSolid(QSize(30, 20), Qt::green));
        QSignalSpy clicked(&label, &ImageLabel::clicked);
        imageLabelRelease(&label, QPointF(5, 5), Qt::RightButton);
        // The label is 30 wide, so x = 45 lies outside it; the release before had the wrong button
        // inside.
        imageLabelRelease(&label, QPointF(45, 5), Qt::LeftButton);
        QCOMPARE(clicked.size(), 0);
        imageLabelRelease(&label, QPointF(5, 5), Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }

    void unreadablePathChangesNothing()
    {
        QTemporaryDir dir;
        const QString bogus = dir.filePath(QStringLiteral("bogus.png"));
        QFile file(bogus);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();
        ImageLabel label(imageLabelSolid(QSize(30, 20), Qt::green));
        // The cache key changes when an image is replaced or modified, so an equal key later
        // proves that the picture was left alone.
        const qint64 key = label.image().cacheKey();
        // Two ways to fail: this file exists but does not decode as a picture, and the next one
        // does not exist. Both return false and leave picture and size as they were.
        QVERIFY(!label.setImagePath(bogus));
        QVERIFY(!label.setImagePath(dir.filePath(QStringLiteral("missing.png"))));
        QCOMPARE(label.image().cacheKey(), key);
        QCOMPARE(label.size(), QSize(30, 20));

        const QString good = dir.filePath(QStringLiteral("good.png"));
        QVERIFY(imageLabelSolid(QSize(12, 8), Qt::red).save(good));
        QVERIFY(label.setImagePath(good));
        QCOMPARE(label.size(), QSize(12, 8));
    }

    void pixmapLabelTakesThePixmapSize()
    {
        PixmapLabel label;
        QPixmap pixmap(64, 32);
        pixmap.fill(Qt::red);
        label.setPixmap(pixmap);
        QCOMPARE(label.size(), QSize(64, 32));
        // Twice the pixmap's size: the last pixel, (127, 63), is red only if the pixmap is
        // stretched over the whole label instead of being drawn at 64 by 32.
        label.setFixedSize(128, 64);
        const QImage image = LumoraQt::test::renderPainted(&label);
        QCOMPARE(image.pixelColor(127, 63), QColor(Qt::red));
    }
};

TMSL_TEST_MAIN(TstImageLabel)
#include "tst_image_label.moc"
