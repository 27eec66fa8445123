// The odd-even polygon fill written into the plot's picture against the painter's own fill of
// the same polygon, byte for byte: self-crossing, spiky, flat, tiny and huge polygons, edges
// flatter than a 32-bit 16.16 slope holds, whole-pixel offsets, both themes' colours; whole
// plots of unordered data painted with and without it; and the curve's segments beyond the clip
// that are not handed to the painter.
#include "kit/plot/realtime_plot_render_p.h"
#include "kit/realtime_plot_widget.h"
#include "kit/theme.h"
#include "tests/kit/plot/noise_canvas.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScopeGuard>
#include <QTest>

#include <cmath>
#include <numbers>
#include <random>

using namespace LumoraQt;

namespace {

// Each value selects a case of polygonFor. A value added without a case there would give an empty
// polygon, since nothing follows the switch but the return.
enum class PolygonShape { Star, Zigzag, Spikes, Flat, Wrapped, Tiny, Huge, Rectangle, Ties, UnderCurve };

// The plot area of these tests, as on an 800×400 widget.
const QRectF fillArea(58.0, 18.0, 684.0, 340.0);

// The same shape and seed give the same corners within one build. Star and Rectangle draw nothing
// from the engine, so all four seeds of the tests repeat one polygon for them.
QList<QPointF> polygonFor(PolygonShape shape, unsigned seed)
{
    std::mt19937 engine(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    // Gives a point in the area widened by margin on each side: with margin 3, x lies from 55 to
    // 745. C++ leaves open which of the two draws runs first, so corners may differ between
    // compilers; the checks hold all the same, because both fills get the same list.
    const auto inArea = [&](double margin) {
        return QPointF(fillArea.left() - margin + unit(engine) * (fillArea.width() + 2 * margin),
                       fillArea.top() - margin + unit(engine) * (fillArea.height() + 2 * margin));
    };
    QList<QPointF> points;
    switch (shape) {
    case PolygonShape::Star: {
        // A seven-pointed star drawn in one stroke crosses itself at every point.
        const QPointF centre = fillArea.center() + QPointF(0.37, -0.21);
        // Each step turns three sevenths of a circle, so the tips are visited as 0, 3, 6, 2, 5, 1,
        // 4. The first tip lies at y 187.79 - 200 = -12.21, above the clip, and the lowest two
        // near y 368, below it, so the star is cut at both ends.
        for (int corner = 0; corner < 7; ++corner) {
            const double angle = corner * 3.0 * 2.0 * std::numbers::pi / 7.0;
            points.append(centre + QPointF(std::sin(angle), -std::cos(angle)) * 200.0);
        }
        break;
    }
    case PolygonShape::Zigzag:
        for (int point = 0; point < 1500; ++point)
            points.append(inArea(3.0));
        break;
    case PolygonShape::Spikes:
        // The points are 0.977 pixel apart and end at x 740.9. Every 37th is a spike: points 0, 74
        // and 148 go up to -400, points 37 and 111 down to 900, both far beyond the clip.
        for (int point = 0; point < 700; ++point) {
            const double x = fillArea.left() + point * 0.977;
            const bool spike = point % 37 == 0;
            const double y = spike ? (point % 74 == 0 ? -400.0 : 900.0) : 200.0 + 20.0 * unit(engine);
            points.append(QPointF(x, y));
        }
        break;
    // The truncated draw minus one is -1, 0 or 1, so y is 150.484375, 150.5 or 150.515625.
    case PolygonShape::Flat:
        // Every corner on one row's centre line or 1/64 pixel off it.
        for (int point = 0; point < 200; ++point)
            points.append(QPointF(fillArea.left() + unit(engine) * fillArea.width(),
                                  150.5 + (int(unit(engine) * 3.0) - 1) / 64.0));
        break;
    case PolygonShape::Wrapped:
        // Edges under 1/64 pixel high across thousands of columns, each across a row's centre.
        for (int point = 0; point < 240; ++point) {
            // Even points lie left of the area, from -3900 to -3000, and odd ones right of it,
            // from 4000 to 4900, so each edge, the closing one included, runs across the whole
            // width of the clip.
            const double x = point % 2 == 0 ? -3000.0 - 900.0 * unit(engine) : 4000.0 + 900.0 * unit(engine);
            points.append(QPointF(x, 40.5 + point + (point % 2 == 0 ? -0.6 : 0.6) / 64.0));
        }
        break;
    case PolygonShape::Tiny:
        // Nine corners in a square of 2.6 pixels, from 299.2 to 301.8 across, so only a handful of
        // pixel centres can be covered.
        for (int point = 0; point < 9; ++point)
            points.append(QPointF(299.2 + unit(engine) * 2.6, 119.2 + unit(engine) * 2.6));
        break;
    case PolygonShape::Huge:
        // Corners stay within 8000 of the origin. The refusal test below has a corner at -8200
        // turned down, so widening this range would make the fill return false and the tests fail.
        for (int point = 0; point < 60; ++point)
            points.append(QPointF(-8000.0 + unit(engine) * 16000.0, -8000.0 + unit(engine) * 16000.0));
        break;
    case PolygonShape::Rectangle:
        // The top edge at 50.5 and the right edge at 400.5 pass exactly through pixel centres, so
        // whether row 50 and column 400 are filled depends on the rule for ties. The other two
        // sides do not.
        points = {QPointF(100.3, 50.5), QPointF(400.5, 50.5), QPointF(400.5, 250.7), QPointF(100.3, 250.7)};
        break;
    case PolygonShape::Ties:
        // Corners on half pixels and on the 1/64 grid, where every rounding rule is met.
        for (int point = 0; point < 400; ++point) {
            const QPointF at = inArea(2.0);
            // Even points snap to halves and odd ones to 64ths: 100.3 becomes 201 / 2 = 100.5 or
            // 6419 / 64 = 100.296875.
            const double grid = point % 2 == 0 ? 2.0 : 64.0;
            points.append(QPointF(std::round(at.x() * grid) / grid, std::round(at.y() * grid) / grid));
        }
        break;
    case PolygonShape::UnderCurve: {
        // As the plot fills under largest-triangle points of unordered data.
        const double bottom = fillArea.top() + fillArea.height();
        QList<QPointF> curve;
        double level = 180.0;
        for (int point = 0; point < 1368; ++point) {
            // A random walk in steps of up to 15 pixels, held between the area's top at 18 and its
            // bottom at 358. The x of each point is drawn afresh, so the curve runs back and forth
            // across itself.
            level = std::clamp(level + 30.0 * (unit(engine) - 0.5), fillArea.top(), bottom);
            curve.append(QPointF(fillArea.left() + unit(engine) * fillArea.width(), level));
        }
        // The curve is closed through the bottom: up from below its first point, along it, and
        // down below its last. The edge that closes the polygon then runs along y 358.
        points.append(QPointF(curve.constFirst().x(), bottom));
        points.append(curve);
        points.append(QPointF(curve.constLast().x(), bottom));
        break;
    }
    }
    return points;
}

// Every channel value beneath, so each step of the blend's rounding is met.
QImage fillCanvas()
{
    // Each call has to give the same picture: the tests paint on separate copies and also compare
    // a result with a fresh one to see whether anything was drawn.
    return LumoraQt::test::noiseCanvas();
}

// The fill's gradient as the plot gives it for a decimated curve.
QLinearGradient fillGradient(QColor color)
{
    // The gradient runs from y 18 to y 358 in the plot's own coordinates and changes only from row
    // to row, which is why one colour for each row is enough for the written fill. Halfway down,
    // the alpha is about 17.
    QLinearGradient gradient(fillArea.topLeft(), fillArea.bottomLeft());
    // The colour is a copy, so changing its alpha for the two stops leaves the caller's colour
    // alone.
    color.setAlpha(34);
    gradient.setColorAt(0.0, color);
    color.setAlpha(0);
    gradient.setColorAt(1.0, color);
    return gradient;
}

// The size is taken from the first picture, so both must be equally large. A count, unlike a plain
// comparison, shows in a failure how far the two are apart.
qsizetype differingPixels(const QImage &first, const QImage &second)
{
    qsizetype differing = 0;
    for (int y = 0; y < first.height(); ++y) {
        for (int x = 0; x < first.width(); ++x)
            differing += first.pixel(x, y) != second.pixel(x, y);
    }
    return differing;
}

} // namespace

// The macro has to stand at global scope, outside the unnamed namespace, and before the first use
// of the type in a QVariant, which the test data columns and QFETCH need.
Q_DECLARE_METATYPE(PolygonShape)

class TstRealtimePlotPolygonFill : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs after each row, also after a failed one, so a row that painted in the dark theme cannot
    // change the colours of the next.
    void cleanup() { ThemeManager::instance()->setTheme(Theme::Light); }

    // Over a picture of every channel value and over the plot area's colour of each theme, with
    // the series colours and the theme's accent, at whole-pixel offsets.
    void oddEvenFillWrittenMatchesThePainter_data()
    {
        QTest::addColumn<PolygonShape>("shape");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<QColor>("beneath");
        const QColor accent = ThemeManager::instance()->accentColor();
        const QColor light(248, 250, 252);
        const QColor dark(18, 18, 18);
        const QColor canvas; // the picture of every channel value
        QTest::newRow("star") << PolygonShape::Star << accent << QPoint() << canvas;
        QTest::newRow("star, offset, dark") << PolygonShape::Star << QColor(0x16, 0xa3, 0x4a) << QPoint(17, 9)
                                            << dark;
        QTest::newRow("zigzag") << PolygonShape::Zigzag << QColor(0xf5, 0x9e, 0x0b) << QPoint() << canvas;
        QTest::newRow("zigzag, offset, light") << PolygonShape::Zigzag << QColor(0xef, 0x44, 0x44) << QPoint(3, 21)
                                               << light;
        QTest::newRow("spikes past the clip") << PolygonShape::Spikes << QColor(0x8b, 0x5c, 0xf6) << QPoint(1, 1)
                                              << canvas;
        QTest::newRow("flat on a row's centre") << PolygonShape::Flat << QColor(0x0e, 0xa5, 0xe9) << QPoint()
                                                << canvas;
        QTest::newRow("edges flatter than the slope holds") << PolygonShape::Wrapped << accent << QPoint(0, 7)
                                                            << canvas;
        QTest::newRow("tiny") << PolygonShape::Tiny << QColor(0, 0, 0) << QPoint() << canvas;
        QTest::newRow("huge") << PolygonShape::Huge << QColor(250, 250, 240) << QPoint(5, 0) << canvas;
        QTest::newRow("rectangle") << PolygonShape::Rectangle << QColor(0xef, 0x44, 0x44) << QPoint() << light;
        QTest::newRow("ties on the grid") << PolygonShape::Ties << QColor(0x16, 0xa3, 0x4a) << QPoint(2, 3)
                                          << canvas;
        QTest::newRow("under a curve, light") << PolygonShape::UnderCurve << accent << QPoint() << light;
        QTest::newRow("under a curve, dark") << PolygonShape::UnderCurve << QColor(0x0e, 0xa5, 0xe9) << QPoint()
                                             << dark;
    }

    void oddEvenFillWrittenMatchesThePainter()
    {
        QFETCH(PolygonShape, shape);
        QFETCH(QColor, color);
        QFETCH(QPoint, offset);
        QFETCH(QColor, beneath);
        // Builds a fresh picture on each call, so the two fills never share one. An invalid
        // colour, as a default QColor is, stands for the noise picture.
        const auto base = [&beneath] {
            if (!beneath.isValid())
                return fillCanvas();
            QImage image(840, 460, QImage::Format_ARGB32_Premultiplied);
            image.fill(beneath);
            return image;
        };
        // Two fills that both draw nothing would agree as well, so at least one of the four seeds
        // has to change the picture.
        bool anyPainted = false;
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const QList<QPointF> polygon = polygonFor(shape, seed);
            // One pixel inside the area on every side: 59 to 741 across and 19 to 357 down. These
            // are whole numbers, so toRect below moves no edge.
            const QRectF clip = fillArea.adjusted(1, 1, -1, -1);
            const QLinearGradient gradient = fillGradient(color);
            QImage painted = base();
            {
                // The painter lives in a block of its own, so it has finished with the picture
                // before the pixels are compared.
                QPainter painter(&painted);
                // The translation comes before the clip and the brush are used, so clip, gradient
                // and polygon all move together by the offset. The written fill gets the same
                // shift through deviceClip and the offset handed to brushRowColors.
                painter.translate(offset);
                painter.setClipRect(clip);
                // Without this the default pen would stroke the outline too, which the written
                // fill does not do.
                painter.setPen(Qt::NoPen);
                painter.setBrush(gradient);
                painter.drawPolygon(polygon.constData(), int(polygon.size()), Qt::OddEvenFill);
            }
            QImage written = base();
            // The written fill works in device pixels. QRect::bottom() is the last row inside, 356
            // without an offset, so the call below adds one and passes rows 19 to 357, 338 rows in
            // all.
            const QRect deviceClip = clip.translated(offset).toRect();
            // The raster is given a bare pointer into the picture, so the picture has to outlive
            // it. The non-const bits() first detaches the image from any copy that shares its
            // pixels, so the writing reaches this one alone.
            const Private::PlotRaster raster{written.bits(), written.bytesPerLine(), deviceClip, QPointF(offset)};
            // False means the polygon was refused, as in the refusal test further down; here that
            // is a failure, not a reason to fall back on the painter.
            QVERIFY(Private::blendOddEvenPolygon(
                raster, polygon.constData(), polygon.size(),
                Private::brushRowColors(gradient, QPointF(offset), deviceClip.top(), deviceClip.bottom() + 1)));
            anyPainted = anyPainted || painted != base();
            QCOMPARE(differingPixels(painted, written), qsizetype(0));
        }
        QVERIFY(anyPainted);
    }

    // The rows' odd pixels blended eight at a time under a mask against the same rows blended run
    // by run, and both against the painter, with a gradient (down to no alpha at the bottom) and
    // with an opaque colour.
    void oddEvenFillByTheBaselineCodeMatchesTheVectorCode_data()
    {
        QTest::addColumn<PolygonShape>("shape");
        QTest::addColumn<bool>("opaque");
        QTest::addColumn<QPoint>("offset");
        // The offsets move the clip's left column from 59 to 64, 122 or 123, so rows start at
        // different distances from a multiple of eight.
        QTest::newRow("zigzag") << PolygonShape::Zigzag << false << QPoint();
        QTest::newRow("zigzag, opaque, offset") << PolygonShape::Zigzag << true << QPoint(5, 3);
        QTest::newRow("star, opaque") << PolygonShape::Star << true << QPoint();
        QTest::newRow("spikes past the clip") << PolygonShape::Spikes << false << QPoint(1, 1);
        QTest::newRow("edges flatter than the slope holds") << PolygonShape::Wrapped << false << QPoint(0, 7);
        QTest::newRow("huge") << PolygonShape::Huge << true << QPoint(64, 0);
        QTest::newRow("ties on the grid") << PolygonShape::Ties << false << QPoint(2, 3);
        QTest::newRow("under a curve") << PolygonShape::UnderCurve << false << QPoint();
        QTest::newRow("under a curve, opaque, offset") << PolygonShape::UnderCurve << true << QPoint(63, 1);
    }

    void oddEvenFillByTheBaselineCodeMatchesTheVectorCode()
    {
        QFETCH(PolygonShape, shape);
        QFETCH(bool, opaque);
        QFETCH(QPoint, offset);
        // The switch outlives this function, and a failing QVERIFY or QCOMPARE returns at once, so
        // a guard sets it back on every way out.
        const auto restore = qScopeGuard([] { Private::setOddEvenFillUsesAvx2(true); });
        const QRectF clip = fillArea.adjusted(1, 1, -1, -1);
        const QRect deviceClip = clip.translated(offset).toRect();
        const QBrush brush =
            opaque ? QBrush(QColor(0x16, 0xa3, 0x4a)) : QBrush(fillGradient(QColor(0x8b, 0x5c, 0xf6)));
        // The row colours depend on the brush, the offset and the clip's rows but not on the
        // polygon, so one list serves all seeds and both code paths.
        const QList<QRgb> rowColors =
            Private::brushRowColors(brush, QPointF(offset), deviceClip.top(), deviceClip.bottom() + 1);
        bool anyWritten = false;
        for (unsigned seed = 1; seed <= 4; ++seed) {
            const QList<QPointF> polygon = polygonFor(shape, seed);
            const auto write = [&](bool avx2) {
                Private::setOddEvenFillUsesAvx2(avx2);
                QImage image = fillCanvas();
                const Private::PlotRaster raster{image.bits(), image.bytesPerLine(), deviceClip, QPointF(offset)};
                // A refusal is passed on as a null picture, because QVERIFY returns without a
                // value and cannot be used in a lambda that returns an image.
                if (!Private::blendOddEvenPolygon(raster, polygon.constData(), polygon.size(), rowColors))
                    return QImage();
                return image;
            };
            const QImage vector = write(true);
            const QImage baseline = write(false);
            QVERIFY(!vector.isNull());
            anyWritten = anyWritten || vector != fillCanvas();
            QCOMPARE(differingPixels(vector, baseline), qsizetype(0));
            // Comparing one of the two results with the painter is enough: they were just found
            // equal, so the match holds for the other as well.
            QImage painted = fillCanvas();
            {
                QPainter painter(&painted);
                painter.translate(offset);
                painter.setClipRect(clip);
                painter.setPen(Qt::NoPen);
                painter.setBrush(brush);
                painter.drawPolygon(polygon.constData(), int(polygon.size()), Qt::OddEvenFill);
            }
            QCOMPARE(differingPixels(vector, painted), qsizetype(0));
        }
        QVERIFY(anyWritten);
    }

    // What the painter fills another way is refused with nothing written.
    void polygonsThePainterFillsItsOwnWayAreRefused_data()
    {
        QTest::addColumn<QList<QPointF>>("polygon");
        QTest::addColumn<QPointF>("offset");
        // A plain triangle well inside the clip, so that the offset alone is the cause of a
        // refusal in the rows that use it.
        const QList<QPointF> triangle{QPointF(100, 100), QPointF(300, 120), QPointF(150, 300)};
        QTest::newRow("fractional offset") << triangle << QPointF(0.5, 0.0);
        QTest::newRow("corner far left") << QList<QPointF>{QPointF(-8200, 100), QPointF(300, 120), QPointF(150, 300)}
                                         << QPointF();
        QTest::newRow("corner far below") << QList<QPointF>{QPointF(100, 100), QPointF(300, 9000), QPointF(150, 300)}
                                          << QPointF();
        // The limit applies to the corners after the shift: the triangle's y values of 100 to 300
        // become 8200 to 8400.
        QTest::newRow("offset past the limit") << triangle << QPointF(0.0, 8100.0);
        QTest::newRow("not finite") << QList<QPointF>{QPointF(100, 100), QPointF(qInf(), 120), QPointF(150, 300)}
                                    << QPointF();
        // All points lie within 100 to 299 across and 50 to 299 down, so nothing but their number
        // can cause the refusal.
        QList<QPointF> many;
        for (int point = 0; point < 0x10000; ++point)
            many.append(QPointF(100 + point % 200, 50 + (point * 7) % 250));
        QTest::newRow("65,536 points") << many << QPointF();
    }

    void polygonsThePainterFillsItsOwnWayAreRefused()
    {
        QFETCH(QList<QPointF>, polygon);
        QFETCH(QPointF, offset);
        QImage image = fillCanvas();
        const Private::PlotRaster raster{image.bits(), image.bytesPerLine(), QRect(59, 19, 682, 338), offset};
        // The colour list has 460 entries, more than the clip's 338 rows, and none is transparent,
        // so a partial write before the refusal would show in the comparison below.
        QVERIFY(!Private::blendOddEvenPolygon(raster, polygon.constData(), polygon.size(),
                                              QList<QRgb>(460, qRgba(9, 9, 9, 9))));
        QVERIFY(image == fillCanvas());
    }

    // Segments left to the painter that lie wholly beyond a side of the clip, at any distance
    // from a hair's breadth to a few pixels, draw nothing: dropping them changes no pixel.
    void segmentsDroppedBeyondTheClipDrawNothing_data()
    {
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<double>("length");
        QTest::newRow("short") << QPoint() << 3.0;
        QTest::newRow("long, offset") << QPoint(17, 9) << 40.0;
        QTest::newRow("hairline length") << QPoint(1, 2) << 0.05;
    }

    void segmentsDroppedBeyondTheClipDrawNothing()
    {
        QFETCH(QPoint, offset);
        QFETCH(double, length);
        const QRectF clip = fillArea.adjusted(1, 1, -1, -1);
        // A fixed seed gives the same 4000 segments for each row of data; only the length scales
        // them.
        std::mt19937 engine(41u);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        QList<QLineF> segments;
        for (int segment = 0; segment < 4000; ++segment) {
            // An end up to 4 pixels beyond a side, or inside near it; the other end at any angle.
            const double beyond = unit(engine) * 5.0 - 1.0;
            const double along = unit(engine);
            QPointF from;
            // The four sides take turns, 1000 segments each. The value of beyond runs from -1 to
            // 4, so on the left side an end lies between one pixel inside the clip and four pixels
            // outside.
            switch (segment % 4) {
            case 0: from = QPointF(clip.left() - beyond, clip.top() + along * clip.height()); break;
            case 1: from = QPointF(clip.right() + beyond, clip.top() + along * clip.height()); break;
            case 2: from = QPointF(clip.left() + along * clip.width(), clip.top() - beyond); break;
            default: from = QPointF(clip.left() + along * clip.width(), clip.bottom() + beyond); break;
            }
            const double angle = unit(engine) * 2.0 * std::numbers::pi;
            // The other end is at most length away. At 3 pixels a segment starting 4 outside
            // cannot come back to the clip, while at 40 it may cross well into it and has to be
            // kept.
            segments.append(QLineF(from, from + QPointF(std::cos(angle), std::sin(angle)) * length * unit(engine)));
        }
        QList<QLineF> kept = segments;
        Private::dropSegmentsBeyondClip(&kept, clip);
        // Something has to be dropped and something kept, or the comparison of the two pictures
        // would show nothing about the dropping.
        QVERIFY(kept.size() < segments.size());
        QVERIFY(!kept.isEmpty());
        const auto draw = [&](const QList<QLineF> &lines) {
            QImage image = fillCanvas();
            QPainter painter(&image);
            painter.translate(offset);
            painter.setClipRect(clip);
            // The pen has a width, so a segment just outside the clip may still colour pixels
            // inside it. The flat cap adds nothing beyond the ends.
            painter.setPen(QPen(QColor(0x0e, 0xa5, 0xe9), Private::kDecimatedPenWidth, Qt::SolidLine, Qt::FlatCap,
                                Qt::MiterJoin));
            painter.drawLines(lines);
            // The painter is ended before the return, so the picture is not handed out while still
            // being painted on.
            painter.end();
            return image;
        };
        const QImage all = draw(segments);
        QVERIFY(all != fillCanvas());
        QCOMPARE(differingPixels(all, draw(kept)), qsizetype(0));
    }

    // Whole plots of unordered data, decimated, in both themes, drawn straight and at an offset:
    // the same pixels with the written fill as with the painter's.
    void unorderedPlotsPaintTheSameWithTheWrittenFill_data()
    {
        QTest::addColumn<Theme>("theme");
        QTest::addColumn<QPoint>("offset");
        QTest::addColumn<int>("series");
        QTest::newRow("light") << Theme::Light << QPoint() << 3;
        QTest::newRow("dark") << Theme::Dark << QPoint() << 6;
        QTest::newRow("light, offset") << Theme::Light << QPoint(17, 9) << 2;
        QTest::newRow("dark, offset") << Theme::Dark << QPoint(3, 1) << 1;
    }

    void unorderedPlotsPaintTheSameWithTheWrittenFill()
    {
        QFETCH(Theme, theme);
        QFETCH(QPoint, offset);
        QFETCH(int, series);
        ThemeManager::instance()->setTheme(theme);
        const auto restore = qScopeGuard([] { Private::setUnorderedFillWritten(true); });
        // Builds a new plot for each call and seeds each series by its index, so both pictures
        // come from the same data and differ only in the switch.
        const auto paint = [&](bool written) {
            Private::setUnorderedFillWritten(written);
            RealtimePlotWidget plot;
            plot.resize(800, 400);
            plot.setCapacity(0);
            plot.setMaximumVisiblePoints(20000);
            // A new plot already has a series, so only the missing ones are added.
            while (plot.seriesCount() < series)
                plot.addSeries();
            for (int index = 0; index < series; ++index) {
                std::mt19937 engine(31u + unsigned(index));
                // The x values are drawn at random from 0 to 20000 and so do not rise from point
                // to point, which makes the data unordered.
                std::uniform_real_distribution<double> place(0.0, 20000.0);
                std::uniform_real_distribution<double> step(-1.0, 1.0);
                double level = 0.0;
                plot.setSamples(index, {});
                for (int point = 0; point < 20000; ++point) {
                    level += step(engine);
                    plot.appendPoint(index, place(engine), level + 4.0 * step(engine));
                }
            }
            // The extra 40 by 30 pixels leave room for the largest offset, 17 by 9.
            QImage image(plot.size() + QSize(40, 30), QImage::Format_ARGB32_Premultiplied);
            image.fill(Qt::white);
            plot.render(&image, offset, QRegion(), QWidget::DrawChildren);
            return image;
        };
        const QImage written = paint(true);
        const QImage painted = paint(false);
        QCOMPARE(differingPixels(written, painted), qsizetype(0));
    }
};

// The moc output is included after the class because a class with Q_OBJECT defined in a source
// file needs it compiled in the same unit.
TMSL_TEST_MAIN(TstRealtimePlotPolygonFill)
#include "tst_realtime_plot_polygon_fill.moc"
