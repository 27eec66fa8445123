/*
 * Checks that two fill-based drawing helpers give exactly the pixels that Qt's own painter gives.
 * Each comparison starts from one gradient background, draws the same shape once through
 * QPainter's pen or brush and once through the helper, and compares the two images for equality,
 * with no tolerance. Data tables vary the image format, colour and painter state, while random
 * generators with fixed seeds supply the geometry. On a mismatch the offending shape is logged
 * before the test fails. A last check covers the painter state that the line helper must leave as
 * it was.
 */
#include "tests/support/test_main.h"
#include "widgets/charts/exact_raster.h"

#include <QImage>
#include <QLineF>
#include <QPainter>
#include <QTest>

#include <random>

using namespace tmsl;

namespace {

// The background the lines cross: a gradient of colours and, in the ARGB image, of alphas.
QImage gradientImage(QImage::Format format)
{
    // The factors keep every channel within 0 to 255 for this size: at x = 63, y = 47 the colour
    // is (252, 235, 66) with alpha 161. A larger image would need smaller factors, as QColor
    // rejects values out of range.
    QImage image(64, 48, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor(x * 4, y * 5, 255 - x * 3, 255 - y * 2));
    }
    return image;
}

// The data table carries these values as int, and the test casts them back.
enum class Painting { Plain, Shifted, Scaled, HalfPixelShift, Unantialiased, Translucent };

// Both ways of drawing go through here, so a difference in the result can only come from the
// drawing call itself.
void prepare(QPainter &painter, Painting painting)
{
    // Set explicitly in both directions, so no case depends on the painter's default hints.
    painter.setRenderHint(QPainter::Antialiasing, painting != Painting::Unantialiased);
    if (painting == Painting::Shifted)
        painter.translate(3, -2);
    else if (painting == Painting::Scaled)
        painter.scale(1.5, 1.5);
    else if (painting == Painting::HalfPixelShift)
        painter.translate(0.5, 0);
    else if (painting == Painting::Translucent)
        painter.setOpacity(0.5);
}

// Either way of drawing the line, on its own copy of the background.
QImage drawn(const QImage &base, const QLineF &line, const QColor &color, Painting painting, bool byFills)
{
    QImage image = base;
    QPainter painter(&image);
    prepare(painter, painting);
    if (byFills) {
        drawAxisLine(&painter, line, color);
    } else {
        // A width of 1.0 is in logical units, so the pen follows the transformation: under
        // Painting::Scaled the line is 1.5 pixels thick, and the fills have to match that too.
        painter.setPen(QPen(color, 1.0));
        painter.drawLine(line);
    }
    return image;
}

} // namespace

class TstExactRaster : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void axisLinesGiveThePixelsOfThePen_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<int>("painting");
        const QColor lightGrid(0, 0, 0, 24);
        const QColor darkGrid(255, 255, 255, 33);
        const auto premultiplied = int(QImage::Format_ARGB32_Premultiplied);
        const auto rgb32 = int(QImage::Format_RGB32);
        QTest::newRow("light grid") << premultiplied << lightGrid << int(Painting::Plain);
        QTest::newRow("dark grid") << premultiplied << darkGrid << int(Painting::Plain);
        QTest::newRow("opaque colour") << premultiplied << QColor(0x12, 0x9f, 0xe6) << int(Painting::Plain);
        QTest::newRow("translucent colour") << premultiplied << QColor(200, 40, 90, 130) << int(Painting::Plain);
        QTest::newRow("opaque image") << rgb32 << lightGrid << int(Painting::Plain);
        QTest::newRow("other image format") << int(QImage::Format_ARGB32) << darkGrid << int(Painting::Plain);
        QTest::newRow("shifted by whole pixels") << premultiplied << lightGrid << int(Painting::Shifted);
        QTest::newRow("scaled") << premultiplied << lightGrid << int(Painting::Scaled);
        QTest::newRow("shifted by half a pixel") << premultiplied << darkGrid << int(Painting::HalfPixelShift);
        QTest::newRow("unantialiased") << premultiplied << lightGrid << int(Painting::Unantialiased);
        QTest::newRow("translucent painter") << premultiplied << lightGrid << int(Painting::Translucent);
    }

    // Lines along both axes and a few along none, at random fractions of a pixel, some shorter
    // than a pixel and some reaching past the image's edge.
    void axisLinesGiveThePixelsOfThePen()
    {
        QFETCH(int, format);
        QFETCH(QColor, color);
        QFETCH(int, painting);
        const QImage base = gradientImage(QImage::Format(format));
        // The seed is fixed and the engine is made anew for each row, so all rows draw the same
        // 600 lines and a failing one comes back on the next run.
        std::mt19937 engine(5u);
        // Against 64 columns this reaches two pixels past either side; multiplied by 0.75 it gives
        // -1.5 to 49.5 for the 48 rows.
        std::uniform_real_distribution<double> coordinate(-2.0, 66.0);
        std::uniform_real_distribution<double> shortLength(0.0, 3.0);
        std::uniform_int_distribution<int> kind(0, 9);
        for (int n = 0; n < 600; ++n) {
            const double x = coordinate(engine);
            const double y = coordinate(engine) * 0.75;
            const int shape = kind(engine);
            // Shapes 0 and 1 get a length below 3. For the others the difference may be negative,
            // so lines also run backwards: x = 10 and a drawn 4 give -6, a horizontal line from 10
            // to 4.
            const double length = shape < 2 ? shortLength(engine) : coordinate(engine) - x;
            QLineF line;
            // One shape in ten drops by three units and so lies along neither axis; of the rest,
            // even numbers run horizontally and odd ones vertically.
            if (shape == 9)
                line = QLineF(x, y, x + length, y + 3.0);
            else if (shape % 2 == 0)
                line = QLineF(x, y, x + length, y);
            else
                line = QLineF(x, y, x, y + length);
            const QImage expected = drawn(base, line, color, Painting(painting), false);
            const QImage actual = drawn(base, line, color, Painting(painting), true);
            if (actual != expected) {
                for (int py = 0; py < expected.height(); ++py) {
                    for (int px = 0; px < expected.width(); ++px) {
                        if (actual.pixel(px, py) != expected.pixel(px, py))
                            qWarning("line %g,%g-%g,%g: pixel %d,%d is %08x, the pen gives %08x", line.x1(), line.y1(),
                                     line.x2(), line.y2(), px, py, actual.pixel(px, py), expected.pixel(px, py));
                    }
                }
                // QFAIL leaves the function, so only the first differing line has its pixels
                // listed.
                QFAIL("the fills differ from the pen");
            }
        }
    }

    void rectanglesGiveThePixelsOfTheBrush_data()
    {
        QTest::addColumn<int>("format");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QPoint>("shift");
        QTest::addColumn<QPoint>("origin");
        const auto premultiplied = int(QImage::Format_ARGB32_Premultiplied);
        const QColor trace(0x0a, 0x78, 0xd4);
        QTest::newRow("opaque colour") << premultiplied << trace << QPoint() << QPoint();
        QTest::newRow("translucent colour") << premultiplied << QColor(200, 40, 90, 130) << QPoint() << QPoint();
        QTest::newRow("opaque image") << int(QImage::Format_RGB32) << trace << QPoint() << QPoint();
        QTest::newRow("shifted painter") << premultiplied << trace << QPoint(7, 3) << QPoint();
        // The image holds the device from (5, 2) on, so the helper must subtract the origin as
        // well as add the shift.
        QTest::newRow("part of the device") << premultiplied << trace << QPoint(7, 3) << QPoint(5, 2);
    }

    // Overlapping runs of rectangles, thin and wide, at random fractions of a pixel: blended into
    // a copy of the part of the device the image holds, they give the pixels drawRects gives.
    void rectanglesGiveThePixelsOfTheBrush()
    {
        QFETCH(int, format);
        QFETCH(QColor, color);
        QFETCH(QPoint, shift);
        QFETCH(QPoint, origin);
        const QImage base = gradientImage(QImage::Format(format));
        std::mt19937 engine(11u);
        // Rectangles stay inside the image even when shifted: at most 40 + 12 + 7 = 59 of 64
        // columns and 30 + 12 + 3 = 45 of 48 rows.
        std::uniform_real_distribution<double> coordinate(0.0, 40.0);
        std::uniform_real_distribution<double> extent(0.05, 12.0);
        for (int n = 0; n < 600; ++n) {
            QList<QRectF> rects;
            // Gives one to six rectangles per run; those with even k have their height cut to 0.3
            // of the drawn extent, which makes the thin ones.
            for (int k = 0; k <= n % 6; ++k) {
                const double x = coordinate(engine);
                const double y = coordinate(engine) * 0.75;
                rects.append(QRectF(x, y, extent(engine), extent(engine) * (k % 2 == 0 ? 0.3 : 1.0)));
            }
            QImage expected = base;
            {
                // The inner block ends the painter before the image is copied and compared.
                QPainter painter(&expected);
                painter.setRenderHint(QPainter::Antialiasing);
                painter.translate(shift);
                painter.setPen(Qt::NoPen);
                painter.setBrush(color);
                painter.drawRects(rects.constData(), int(rects.size()));
            }
            // For origin (5, 2) this leaves 59 by 46 pixels, the background from that point to the
            // far corner.
            QImage actual = base.copy(QRect(origin, base.size() - QSize(origin.x(), origin.y())));
            fillRectsExactly(&actual, origin, QPointF(shift), rects.constData(), rects.size(), color);
            const QImage wanted = expected.copy(QRect(origin, actual.size()));
            if (actual != wanted) {
                // Seventeen significant digits reproduce a double exactly, so the logged rectangle
                // can be used to repeat the failure.
                for (const QRectF &rect : rects)
                    qWarning("rectangle %.17g %.17g %.17g %.17g", rect.x(), rect.y(), rect.width(), rect.height());
                QFAIL("the fills differ from the brush");
            }
        }
    }

    void keepsThePaintersPenAndHints()
    {
        QImage image = gradientImage(QImage::Format_ARGB32_Premultiplied);
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPen pen(Qt::red, 3.0);
        painter.setPen(pen);
        // The first line is horizontal and the second slanted, so the pen and the hint must
        // survive whichever way the helper draws.
        drawAxisLine(&painter, QLineF(4.3, 10.6, 40.2, 10.6), QColor(0, 0, 0, 24));
        drawAxisLine(&painter, QLineF(4.3, 10.6, 40.2, 20.6), QColor(0, 0, 0, 24));
        QCOMPARE(painter.pen(), pen);
        QVERIFY(painter.testRenderHint(QPainter::Antialiasing));
    }
};

TMSL_TEST_MAIN(TstExactRaster)
#include "tst_exact_raster.moc"
