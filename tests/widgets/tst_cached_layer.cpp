// Layers painted through the layer cache: the same pixels as painting them directly, one
// rasterisation per look, and direct painting wherever cached pixels could differ.
#include "widgets/cached_layer.h"

#include "tests/support/test_main.h"

#include <QImage>
#include <QPainter>
#include <QRadialGradient>
#include <QTest>

#include <algorithm>
#include <cstdlib>
#include <functional>

using namespace tmsl;

namespace {

using LayerDraw = std::function<void(QPainter &)>;

// A background with a different colour in every pixel, so that any other blending shows.
QImage layerBackground(QImage::Format format)
{
    // Red depends on x alone and green on y alone. As 7 and 11 are odd, neither repeats within 256
    // steps, so the colours stay distinct at this size.
    QImage image(120, 90, format);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x * 7) % 256, (y * 11) % 256, ((x + y) * 5) % 256));
    }
    return image;
}

// Any name not matched below, "gradient" among them, gets the radial gradient, so a misspelt name
// draws that instead of failing. Each shape sets its own pen and brush but relies on the caller
// for antialiasing.
LayerDraw layerShape(const QString &shape)
{
    if (shape == QLatin1String("ellipse fill")) {
        return [](QPainter &painter) {
            painter.setPen(Qt::NoPen);
            painter.setBrush(QColor(0xD1, 0x34, 0x38, 200));
            painter.drawEllipse(QRectF(3.3, 4.6, 41.7, 37.2));
        };
    }
    if (shape == QLatin1String("rounded outline")) {
        return [](QPainter &painter) {
            painter.setPen(QPen(QColor(0, 0, 0, 45), 1.5));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(2.5, 2.5, 50, 30), 8, 8);
        };
    }
    if (shape == QLatin1String("thin outline")) {
        return [](QPainter &painter) {
            painter.setPen(QColor(255, 255, 255, 20));
            painter.setBrush(Qt::NoBrush);
            painter.drawRoundedRect(QRectF(0.5, 0.5, 59, 39), 8, 8);
        };
    }
    return [](QPainter &painter) {
        QRadialGradient gradient(QPointF(24.5, 22.25), 21.3);
        // The first stop is at half the radius, so the inner half has one flat colour and the fade
        // to transparent fills the outer half.
        gradient.setColorAt(0.5, QColor(0x3C, 0xC0, 0x6A, 95));
        gradient.setColorAt(1.0, Qt::transparent);
        painter.setPen(Qt::NoPen);
        painter.setBrush(gradient);
        painter.drawEllipse(QPointF(24.5, 22.25), 21.3, 21.3);
    };
}

// The largest difference of one colour channel between two images of one size.
int largestChannelDifference(const QImage &left, const QImage &right)
{
    // The maximum is kept, not a sum: a tolerance of 1 accepts any number of pixels one level off,
    // but not a single one two levels off.
    int largest = 0;
    for (int y = 0; y < left.height(); ++y) {
        for (int x = 0; x < left.width(); ++x) {
            const QRgb a = left.pixel(x, y);
            const QRgb b = right.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)),
                                std::abs(qBlue(a) - qBlue(b)), std::abs(qAlpha(a) - qAlpha(b))});
        }
    }
    return largest;
}

// The bounds of every shape above.
const QRectF kLayerBounds(0, 0, 62, 48);

// The target is taken by value, so painting leaves the caller's background untouched and it can
// serve for several runs.
QImage paintedLayer(QImage target, const QPoint &offset, const LayerDraw &draw, bool cached, int *rasterised = nullptr)
{
    QPainter painter(&target);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(offset);
    if (cached) {
        // The key is the same whatever the shape, so the cache cannot tell two shapes apart here.
        // The counter goes up only when the callback runs; a layer taken from the cache leaves it
        // alone.
        paintCachedLayer(painter, kLayerBounds, layerKey("test layer", {}), [&](QPainter &layer) {
            if (rasterised)
                ++*rasterised;
            draw(layer);
        });
    } else {
        painter.save();
        draw(painter);
        painter.restore();
    }
    return target;
}

} // namespace

// Two kinds of evidence are used: pixels compared with direct painting, and the number of callback
// runs, which shows whether a layer came from the cache.
class TstCachedLayer : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The cache outlives a test, and the rows share one key and one bounds. Without this, a row
    // would get the shape rasterised by the row before it.
    void init() { clearCachedLayers(); }

    void aCachedLayerPaintsWhatPaintingItDirectlyPaints_data()
    {
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("format");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("tolerance");

        // Qt draws a pen of one pixel with a stroker of its own, whose blending rounds a few
        // pixels one level apart from the blending of an image; every other layer is exact.
        for (const char *shape : {"ellipse fill", "rounded outline", "thin outline", "gradient"}) {
            const int tolerance = QByteArray(shape) == "thin outline" ? 1 : 0;
            QTest::addRow("%s, window", shape) << shape << int(QImage::Format_RGB32) << QPoint(17, 9) << tolerance;
            QTest::addRow("%s, premultiplied", shape)
                << shape << int(QImage::Format_ARGB32_Premultiplied) << QPoint(40, 31) << tolerance;
            // The layer spans x from -13 to 49 and y from 60 to 108 on an image of 120 by 90, so
            // it is cut off on the left and at the bottom.
            QTest::addRow("%s, partly outside", shape) << shape << int(QImage::Format_RGB32) << QPoint(-13, 60) << tolerance;
        }
    }
    void aCachedLayerPaintsWhatPaintingItDirectlyPaints()
    {
        QFETCH(QString, shape);
        QFETCH(int, format);
        QFETCH(QPoint, offset);
        QFETCH(int, tolerance);

        const QImage background = layerBackground(QImage::Format(format));
        const QImage direct = paintedLayer(background, offset, layerShape(shape), false);
        // Makes sure the shape visibly changes the background; otherwise the comparisons below
        // would also pass with nothing painted.
        QVERIFY(largestChannelDifference(direct, background) > 10);
        // Once rasterising into the cache, once from it, and elsewhere from it.
        int rasterised = 0;
        const QImage first = paintedLayer(background, offset, layerShape(shape), true, &rasterised);
        QVERIFY(largestChannelDifference(first, direct) <= tolerance);
        // Compared with the first cached result, not with direct painting, so it must match
        // exactly even for the thin outline.
        QCOMPARE(paintedLayer(background, offset, layerShape(shape), true, &rasterised), first);
        // A shift by whole pixels, so the stored layer must still fit; the direct picture is
        // painted anew at the same place.
        const QPoint elsewhere = offset + QPoint(3, -2);
        QVERIFY(largestChannelDifference(paintedLayer(background, elsewhere, layerShape(shape), true, &rasterised),
                                         paintedLayer(background, elsewhere, layerShape(shape), false))
                <= tolerance);
        // Three cached paintings with one rasterisation: the second and third came from the cache.
        QCOMPARE(rasterised, 1);
    }

    void aPainterBetweenPixelsPaintsDirectly_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::newRow("scaled") << "scaled";
        QTest::newRow("half a pixel off") << "half a pixel off";
        QTest::newRow("rotated") << "rotated";
        QTest::newRow("opacity") << "opacity";
        QTest::newRow("composition mode") << "composition mode";
        QTest::newRow("clip") << "clip";
        QTest::newRow("brush origin") << "brush origin";
    }
    void aPainterBetweenPixelsPaintsDirectly()
    {
        QFETCH(QString, setting);
        // Shared by the direct and the cached painter, so both start in the same state. The shift
        // by 10 is in whole pixels; what each row adds to it is what must rule out the cache.
        const auto setUp = [&](QPainter &painter) {
            painter.setRenderHint(QPainter::Antialiasing);
            painter.translate(10, 10);
            if (setting == QLatin1String("scaled"))
                painter.scale(1.5, 1.5);
            else if (setting == QLatin1String("half a pixel off"))
                painter.translate(0.5, 0);
            else if (setting == QLatin1String("rotated"))
                painter.rotate(10);
            else if (setting == QLatin1String("opacity"))
                painter.setOpacity(0.5);
            else if (setting == QLatin1String("composition mode"))
                painter.setCompositionMode(QPainter::CompositionMode_Multiply);
            else if (setting == QLatin1String("clip"))
                painter.setClipRect(QRect(0, 0, 30, 20));
            else
                painter.setBrushOrigin(3, 1);
        };
        const LayerDraw draw = layerShape(QStringLiteral("gradient"));
        QImage direct = layerBackground(QImage::Format_RGB32);
        {
            QPainter painter(&direct);
            setUp(painter);
            draw(painter);
        }
        QImage cached = layerBackground(QImage::Format_RGB32);
        int rasterised = 0;
        // One round could not tell direct painting from filling the cache, since both run the
        // callback once. Only a second run of it shows that nothing was stored and reused.
        for (int round = 0; round < 2; ++round) {
            // A fresh background for each round; otherwise the translucent gradient would be
            // blended twice and differ from the direct picture.
            cached = layerBackground(QImage::Format_RGB32);
            QPainter painter(&cached);
            setUp(painter);
            paintCachedLayer(painter, kLayerBounds, layerKey("test layer", {}), [&](QPainter &layer) {
                ++rasterised;
                draw(layer);
            });
        }
        QCOMPARE(cached, direct);
        QCOMPARE(rasterised, 2);
    }

    void theCallersPainterStateIsKept()
    {
        QImage image = layerBackground(QImage::Format_RGB32);
        QPainter painter(&image);
        painter.setPen(QPen(Qt::red, 3));
        painter.setBrush(Qt::blue);
        // The whole offset suits the cache and the half-pixel one forces direct painting, so both
        // paths are checked. The shape sets no pen and a brush of its own, which would show if
        // they leaked out.
        for (const QPointF offset : {QPointF(5, 5), QPointF(5.5, 5)}) {
            // Without the reset the offsets would add up, and the second round would sit at 10.5
            // instead of 5.5.
            painter.resetTransform();
            painter.translate(offset);
            paintCachedLayer(painter, kLayerBounds, layerKey("test layer", {}), layerShape(QStringLiteral("ellipse fill")));
            QCOMPARE(painter.pen(), QPen(Qt::red, 3));
            QCOMPARE(painter.brush(), QBrush(Qt::blue));
            QCOMPARE(painter.transform(), QTransform::fromTranslate(offset.x(), offset.y()));
        }
    }

    void eachKeyAndEachBoundsHasALayerOfItsOwn()
    {
        QImage image = layerBackground(QImage::Format_RGB32);
        QPainter painter(&image);
        int rasterised = 0;
        // Counts runs of the callback, so an unchanged count after a call means that its layer was
        // already stored.
        const auto paintOnce = [&](const QByteArray &key, const QRectF &bounds) {
            paintCachedLayer(painter, bounds, key, [&](QPainter &layer) {
                ++rasterised;
                layerShape(QStringLiteral("ellipse fill"))(layer);
            });
        };
        paintOnce(layerKey("a", {1}), kLayerBounds);
        paintOnce(layerKey("a", {1}), kLayerBounds);
        QCOMPARE(rasterised, 1);
        // Another number, another name and bounds one pixel wider each need a new layer: 1 + 3 =
        // 4.
        paintOnce(layerKey("a", {2}), kLayerBounds);
        paintOnce(layerKey("b", {1}), kLayerBounds);
        paintOnce(layerKey("a", {1}), kLayerBounds.adjusted(0, 0, 1, 0));
        QCOMPARE(rasterised, 4);
        // Key and bounds are the same as in the first call, but the layer was stored without
        // antialiasing, so it must not be reused: 5.
        painter.setRenderHint(QPainter::Antialiasing);
        paintOnce(layerKey("a", {1}), kLayerBounds);
        QCOMPARE(rasterised, 5);
        // Clearing forgets the stored layers, so a combination painted just before is rasterised
        // again: 6.
        clearCachedLayers();
        paintOnce(layerKey("a", {1}), kLayerBounds);
        QCOMPARE(rasterised, 6);
        // Nothing to cache: painted directly each time.
        paintOnce(layerKey("a", {1}), QRectF());
        paintOnce(layerKey("a", {1}), QRectF());
        // Both calls with the null rectangle ran the callback, 6 + 2 = 8, so empty bounds neither
        // skip the drawing nor store it.
        QCOMPARE(rasterised, 8);
    }
};

TMSL_TEST_MAIN(TstCachedLayer)
#include "tst_cached_layer.moc"
