/*
 * Exercises the blur function, the acrylic brush, the background blur thread and the label that
 * shows a blurred picture, using pictures painted in memory or saved to a temporary folder. Table
 * tests come in pairs: the slot ending in _data supplies rows and the slot of the same name runs
 * once per row. The first tests pin the arithmetic of the plain function, and the brush, thread
 * and label tests then check clamping, missing input and delivery. Thread and label results arrive
 * asynchronously, so those tests spin the event loop until the result is there.
 */
#include "kit/acrylic/acrylic_brush.h"
#include "kit/acrylic/acrylic_label.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

using namespace LumoraQt;

namespace {

// A new QImage holds uninitialised pixels, so the fill is what makes the exact comparisons below
// repeatable.
QImage uniform(const QSize &size, QImage::Format format, const QColor &color)
{
    QImage image(size, format);
    image.fill(color);
    return image;
}

} // namespace

class TstAcrylic : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { test::resetKit(); }

    void kernelReachesFourSigma_data()
    {
        QTest::addColumn<double>("sigma");
        QTest::addColumn<int>("reach");
        QTest::newRow("sigma 1") << 1.0 << 4;
        QTest::newRow("sigma 30") << 30.0 << 120;
    }

    // The reach is four times sigma in pixels: sigma 1 gives 4 and sigma 30 gives 120.
    void kernelReachesFourSigma()
    {
        QFETCH(double, sigma);
        QFETCH(int, reach);
        QCOMPARE(gaussianBlurRadius(sigma), reach);
    }

    // A bright pixel spreads evenly to both sides, also on a line shorter than the kernel.
    void brightPixelSpreadsSymmetrically()
    {
        // Sigma 3 reaches 12 pixels to each side. On 41 pixels that fits around the middle at 20;
        // on 5 pixels the middle is 2 and the kernel runs past both ends.
        for (const int length : {41, 5}) {
            QImage line(length, 1, QImage::Format_RGB888);
            line.fill(Qt::black);
            line.setPixelColor(length / 2, 0, QColor(255, 255, 255));
            const QImage blurred = gaussianBlur(line, 3.0);
            const int middle = length / 2;
            QVERIFY(blurred.pixelColor(middle, 0).red() < 255);
            for (int offset = 1; offset <= middle; ++offset)
                QCOMPARE(blurred.pixelColor(middle - offset, 0), blurred.pixelColor(middle + offset, 0));
            QVERIFY(blurred.pixelColor(middle + 1, 0).red() > 0);
        }
    }

    void uniformColourLosesAtMostTruncation()
    {
        const QImage white = uniform(QSize(50, 40), QImage::Format_RGB32, Qt::white);
        const QImage blurred = gaussianBlur(white, 30.0);
        // A source without alpha comes back as RGB888, while the alpha test below expects
        // RGBA8888.
        QCOMPARE(blurred.format(), QImage::Format_RGB888);
        for (const QPoint &point : {QPoint(0, 0), QPoint(25, 20), QPoint(49, 39)})
            QVERIFY(blurred.pixelColor(point).red() >= 253);
        // Row 150 of 300 has more than the 120 pixels of reach on both sides, so the ends play no
        // part and the one level missing from 255 is truncation alone.
        QImage column = uniform(QSize(1, 300), QImage::Format_RGB32, Qt::white);
        QCOMPARE(gaussianBlur(column, 30.0).pixelColor(0, 150).red(), 254);
    }

    void alphaStaysAsItWas()
    {
        QImage image(40, 30, QImage::Format_ARGB32);
        // Colours stay in range without wrapping, at most 39 * 6 = 234 and 29 * 8 = 232. Alpha
        // does wrap, as in 39 * 7 + 29 * 3 = 360, which becomes 104, so neighbouring pixels can
        // differ sharply in alpha and a blurred alpha would show.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                image.setPixelColor(x, y, QColor(x * 6, y * 8, 100, (x * 7 + y * 3) % 256));
        const QImage blurred = gaussianBlur(image, 3.0);
        QCOMPARE(blurred.format(), QImage::Format_RGBA8888);
        const QImage original = image.convertToFormat(QImage::Format_RGBA8888);
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                QCOMPARE(blurred.pixelColor(x, y).alpha(), original.pixelColor(x, y).alpha());
    }

    void maximumSizeOnlyShrinks_data()
    {
        QTest::addColumn<QSize>("maxSize");
        QTest::addColumn<QSize>("result");
        // The ratio is kept: 400 x 200 fits into 100 x 100 at a quarter, giving 100 x 50. A larger
        // limit never enlarges.
        QTest::newRow("shrunk") << QSize(100, 100) << QSize(100, 50);
        QTest::newRow("larger") << QSize(1000, 1000) << QSize(400, 200);
        QTest::newRow("no limit") << QSize(-1, -1) << QSize(400, 200);
    }

    void maximumSizeOnlyShrinks()
    {
        QFETCH(QSize, maxSize);
        QFETCH(QSize, result);
        const QImage image = uniform(QSize(400, 200), QImage::Format_RGB32, Qt::gray);
        QCOMPARE(gaussianBlur(image, 0.0, 1.0, maxSize).size(), result);
    }

    void brightFactorScalesTheChannels_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<int>("result");
        QTest::newRow("200") << 200 << 170;
        // 255 * 0.85 is 216.75 and the result is cut to 216, not rounded to 217; 200 gives exactly
        // 170.
        QTest::newRow("255") << 255 << 216;
    }

    void brightFactorScalesTheChannels()
    {
        QFETCH(int, channel);
        QFETCH(int, result);
        const QImage image = uniform(QSize(3, 3), QImage::Format_RGB32, QColor(channel, channel, channel));
        QCOMPARE(gaussianBlur(image, 0.0, 0.85).pixelColor(1, 1).green(), result);
    }

    void emptyInputGivesEmptyOutput()
    {
        QVERIFY(gaussianBlur(QImage(), 5.0).isNull());
        QVERIFY(gaussianBlur(QStringLiteral("/nonexistent/picture.png"), 5.0).isNull());
        // A limit of 0 x 0 leaves no picture at all, unlike -1 x -1, which means no limit.
        QVERIFY(gaussianBlur(uniform(QSize(10, 10), QImage::Format_RGB32, Qt::red), 3.0, 1.0, QSize(0, 0)).isNull());
    }

    void captureDependsOnThePlatformName_data()
    {
        QTest::addColumn<QString>("platform");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("wayland") << QStringLiteral("wayland") << false;
        QTest::newRow("wayland-egl") << QStringLiteral("wayland-egl") << false;
        QTest::newRow("xcb") << QStringLiteral("xcb") << true;
        // The name is matched from its start and by case, so "Wayland" and "xwayland" count as
        // platforms that allow capture.
        QTest::newRow("Wayland") << QStringLiteral("Wayland") << true;
        QTest::newRow("xwayland") << QStringLiteral("xwayland") << true;
    }

    void captureDependsOnThePlatformName()
    {
        QFETCH(QString, platform);
        QFETCH(bool, allowed);
        QCOMPARE(AcrylicBrush::platformAllowsCapture(platform), allowed);
    }

    void brushWithoutImagePaintsTheOpaqueTint()
    {
        QWidget device;
        device.resize(40, 30);
        // Out-of-range arguments are clamped: radius -5 becomes 0 and noise opacity 1.5 becomes
        // 1.0.
        AcrylicBrush brush(&device, -5, QColor(10, 120, 200, 60), QColor(255, 255, 255, 0), 1.5);
        QCOMPARE(brush.blurRadius(), 0);
        QCOMPARE(brush.noiseOpacity(), 1.0);
        brush.setNoiseOpacity(0.0);
        QVERIFY(brush.isNull());
        QImage target(40, 30, QImage::Format_ARGB32_Premultiplied);
        target.fill(Qt::transparent);
        QPainter painter(&target);
        brush.paint(&painter);
        painter.end();
        // The tint was given with alpha 60, yet it lands at full strength on a transparent target.
        QVERIFY(test::sameColor(target.pixelColor(20, 15), QColor(10, 120, 200), 3));

        brush.setImage(uniform(QSize(20, 20), QImage::Format_RGB32, Qt::red));
        QVERIFY(!brush.isNull());
        QCOMPARE(brush.originalImage().size(), QSize(20, 20));

        // An inverted rectangle changes nothing.
        const QImage before = brush.image();
        // From x 50 to x 10 the width is 10 - 50 + 1 = -39, so the rectangle is invalid.
        brush.grabImage(QRect(QPoint(50, 50), QPoint(10, 60)));
        QCOMPARE(brush.image(), before);
        AcrylicBrush orphan(nullptr, 3, Qt::red, Qt::white, 0.1);
        orphan.paint(nullptr);
    }

    void captureOffLeavesTheTint()
    {
        QWidget device;
        device.resize(40, 30);
        AcrylicBrush brush(&device, 3, Qt::blue, Qt::white, 0.02);
        brush.setImage(uniform(QSize(20, 20), QImage::Format_RGB32, Qt::red));
        // The switch is static and outlives this brush. It goes back on before the check, because
        // a failing QVERIFY leaves the slot at once.
        AcrylicBrush::setScreenCaptureEnabled(false);
        brush.grabImage(QRect(0, 0, 30, 30));
        AcrylicBrush::setScreenCaptureEnabled(true);
        // The refused grab also drops the picture set before it.
        QVERIFY(brush.isNull());
        // The offscreen screen may give a null picture; either way nothing breaks.
        brush.grabImage(QRect(0, 0, 30, 30));
    }

    void textureCarriesTintAndNoise()
    {
        QWidget device;
        AcrylicBrush brush(&device, 3, QColor(0, 0, 255, 255), QColor(255, 255, 255, 255), 0.0);
        const QImage tile = brush.textureImage();
        QCOMPARE(tile.size(), QSize(64, 64));
        QCOMPARE(tile.pixelColor(5, 5), QColor(0, 0, 255));
        const QImage noise(QStringLiteral(":/qlumorawidgets/images/acrylic/noise.png"));
        QCOMPARE(noise.size(), QSize(800, 600));
        QVERIFY(noise.hasAlphaChannel());
    }

    void blurThreadServesTheNewestRequest()
    {
        QTemporaryDir folder;
        QStringList paths;
        for (int index = 0; index < 3; ++index) {
            // The widths 200, 210 and 220 tell later which request a result belongs to.
            const QString path = folder.filePath(QStringLiteral("picture%1.png").arg(index));
            QVERIFY(uniform(QSize(200 + index * 10, 100), QImage::Format_RGB32, Qt::darkCyan).save(path));
            paths.append(path);
        }
        BlurCoverThread thread;
        QList<QSize> sizes;
        QList<bool> onGuiThread;
        // The queued connection runs the lambda from the event loop of the thread this test object
        // lives in, so the two lists need no lock.
        connect(&thread, &BlurCoverThread::blurFinished, this, [&](const QImage &image) {
            sizes.append(image.size());
            onGuiThread.append(QThread::currentThread() == thread.thread());
        }, Qt::QueuedConnection);
        for (const QString &path : paths)
            thread.blur(path, 4, QSize(-1, -1));
        QCOMPARE(thread.imagePath(), paths.last());
        QTRY_VERIFY(!sizes.isEmpty() && sizes.last() == QSize(220, 100));
        // The thread must have ended before the queue is emptied, or a late result could arrive
        // after the count. Superseded requests may be skipped, hence at most three results, but
        // the last must be the newest.
        QVERIFY(thread.wait(5000));
        QCoreApplication::processEvents();
        QVERIFY(sizes.size() <= 3);
        QCOMPARE(sizes.last(), QSize(220, 100));
        QVERIFY(!onGuiThread.contains(false));
        thread.blur(QString(), 3, QSize(-5, 10));
        QCOMPARE(thread.maxSize(), QSize(-1, -1));
    }

    void acrylicLabelShowsTheBlurredPicture()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("cover.png"));
        QVERIFY(uniform(QSize(120, 80), QImage::Format_RGB32, QColor(200, 200, 200)).save(path));
        AcrylicLabel label(6, QColor(255, 255, 255, 100));
        label.setImage(path);
        QTRY_VERIFY(!label.blurPixmap().isNull());
        QCOMPARE(label.blurPixmap().size(), QSize(120, 80));
        // 200 * 0.85 is 170, so the label's picture is darkened as well as blurred.
        QVERIFY(test::sameColor(label.blurPixmap().toImage().pixelColor(60, 40), QColor(170, 170, 170), 2));
        label.setAttribute(Qt::WA_DontShowOnScreen);
        label.show();
        label.resize(240, 100);
        QCoreApplication::processEvents();
        QCOMPARE(label.acrylicTextureLabel()->size(), QSize(240, 100));
        // Width 240 is twice the picture's 120, so the height doubles to 160 and exceeds the
        // label's 100.
        QCOMPARE(label.pixmap().size(), QSize(240, 160));
    }
};

TMSL_TEST_MAIN(TstAcrylic)
#include "tst_acrylic.moc"
