// The dial, the progress bar and ring and the image display: the dial's arc and text, the bar's
// rounding, colours and ticks, the ring's size, images loaded from the asset folder, and the
// transform that fits, stretches, turns and mirrors an image.
#include "widgets/controls/gauge_widgets.h"

#include "core/logic/binding.h"
#include "kit/label/label.h"
#include "kit/progress/progress_bar.h"
#include "kit/progress/progress_ring.h"
#include "kit/theme.h"
#include "tests/kit/support/kit_test.h"
#include "tests/support/test_main.h"
#include "tests/support/theme_scope.h"
#include "tests/widgets/support/language_scope.h"
#include "tests/widgets/widget_harness.h"
#include "widgets/display_helpers.h"
#include "widgets/widget_factory.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <memory>
#include <numbers>

using namespace tmsl;
using namespace tmsl::test;

namespace {

using Status = HmiWidget::BindingStatus;

// The channels of each of these colours are unequal, so an arc still drawn in one of them cannot
// pass the grey check in theArcTakesTheRangeColourUntilTheReadingFails.
const QColor kGaugeGreen(QStringLiteral("#00AA00"));
const QColor kGaugeRed(QStringLiteral("#D13438"));
const QColor kAccent(QStringLiteral("#0078D4"));

// Open below 30 green, red from 30 on.
QJsonArray greenBelow30ThenRed()
{
    return QJsonArray{QJsonObject{{"color", kGaugeGreen.name()}}, QJsonObject{{"min", 30}, {"color", kGaugeRed.name()}}};
}

// Builds the widget through the factory from its type name, as a project would, and casts it to
// the class under test. The widget has no parent, so the returned pointer is its sole owner. If
// the factory gives nothing or another class, the object is deleted and an empty pointer comes
// back, which is why callers check the result with QVERIFY before they use it.
template <class Widget>
std::unique_ptr<Widget> buildSizedWidget(const char *type, const QJsonObject &properties, QSize size)
{
    HmiWidget *built = buildHmiWidget(QString::fromLatin1(type), properties, nullptr, {});
    auto *widget = dynamic_cast<Widget *>(built);
    if (!widget) {
        delete built;
        return {};
    }
    widget->resize(size);
    return std::unique_ptr<Widget>(widget);
}

// The widget painted on a transparent ground, so each pixel is exactly what the widget drew.
QImage rendered(QWidget *widget)
{
    // DrawChildren without DrawWindowBackground leaves the window background out, so places the
    // widget does not paint keep alpha 0. Several tests rely on that to prove that nothing was
    // drawn at a point.
    QImage image(widget->size(), QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// Compares all four channels, alpha included, so a translucent track and an opaque arc of the same
// hue count as different. The tolerance leaves room for rounding when translucent colours are
// blended.
bool sameColour(const QColor &a, const QColor &b, int tolerance = 2)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

// The pixel on the middle of the dial's stroke at an angle (degrees counter-clockwise from three
// o'clock), from the dial's geometry: side, pen, diameter and the centre 4 px below the middle.
QColor dialPixel(GaugeWidget *gauge, double degrees)
{
    // For a 180×180 dial the pen is 180 / 14 ≈ 12.86, the diameter 180 − 12.86 − 8 ≈ 159.14 and
    // the centre (90, 94). At 90° that gives y = 94 − 79.57 = 14.43, so pixel (90, 14) is read.
    // The formulas repeat the geometry expected of the dial: a change to its pen, margin or centre
    // must be made here and in ticksMarkTheRangeBoundsInsideTheScale as well.
    const int side = std::min(gauge->width(), gauge->height());
    const double pen = std::max(side / 14.0, 6.0);
    const double d = side - pen - 8;
    const QPointF centre(gauge->width() * 0.5, gauge->height() * 0.5 + 4);
    const double a = degrees * std::numbers::pi / 180.0;
    // The sine is subtracted because y grows downwards in widget coordinates while the angle runs
    // counter-clockwise.
    const QPointF at = centre + QPointF(d / 2 * std::cos(a), -d / 2 * std::sin(a));
    return rendered(gauge).pixelColor(int(std::floor(at.x())), int(std::floor(at.y())));
}

// PNG is lossless, so tests can compare the pixels of a loaded image with the exact colour written
// here. An existing file at the path is replaced, and false means that the save failed.
bool writeImage(const QString &path, QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

} // namespace

// Qt Test runs each private slot as a test, except the special ones: init() runs before each test
// and each of its data rows, and a slot ending in _data supplies the rows for the slot of the same
// name without that ending.
class TstGaugeWidgets : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init()
    {
        // Kit state is shared by the whole process, so each row starts again from the light theme
        // and a known accent. Without this, the dark row of theTrackHasTheThemesColour would leak
        // into the tests after it.
        LumoraQt::test::resetKit();
        LumoraQt::ThemeManager::instance()->setAccentColor(kAccent);
        setKitTheme(false);
    }

    // ---- imageTransform ----

    void theImageTransformPlacesTheImageInTheBox_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QSize>("image");
        QTest::addColumn<bool>("mirrorH");
        QTest::addColumn<bool>("mirrorV");
        QTest::addColumn<QRectF>("placed");

        // Each row gives where the image's rectangle must land in a 200×100 box. "适应" keeps the
        // proportions and centres the image, "拉伸" fills the box on both axes whatever the quarter
        // turn, and "原始大小" keeps the image's own size unless it is larger than the box.
        const QSize wide(100, 50);
        QTest::newRow("fit doubles") << 0 << "适应" << wide << false << false << QRectF(0, 0, 200, 100);
        QTest::newRow("stretched and turned fills") << 90 << "拉伸" << wide << false << false << QRectF(0, 0, 200, 100);
        QTest::newRow("stretched half turn fills") << 180 << "拉伸" << wide << false << false << QRectF(0, 0, 200, 100);
        // Turned by 270°, the 100×50 image is 50 wide and 100 high. The scale is the smaller of
        // 200 / 50 = 4 and 100 / 100 = 1, so it stays 50×100 and is centred at x = (200 − 50) / 2
        // = 75. The next two rows, −90° and 450°, must come out the same, which needs angles
        // outside 0 to 360 to be brought into one turn.
        QTest::newRow("fit turned upright") << 270 << "适应" << wide << false << false << QRectF(75, 0, 50, 100);
        QTest::newRow("negative turn") << -90 << "适应" << wide << false << false << QRectF(75, 0, 50, 100);
        QTest::newRow("over a full turn") << 450 << "适应" << wide << false << false << QRectF(75, 0, 50, 100);
        QTest::newRow("own size smaller") << 0 << "原始大小" << QSize(40, 20) << false << false << QRectF(80, 40, 40, 20);
        // 400×200 is twice the box, so it is scaled by 0.5 and fills it, whereas the 40×20 image
        // above is left unscaled and only centred: (200 − 40) / 2 = 80 and (100 − 20) / 2 = 40.
        QTest::newRow("own size larger shrinks") << 0 << "原始大小" << QSize(400, 200) << false << false << QRectF(0, 0, 200, 100);
        QTest::newRow("mirrored stays in place") << 0 << "适应" << wide << true << true << QRectF(0, 0, 200, 100);
    }
    void theImageTransformPlacesTheImageInTheBox()
    {
        QFETCH(int, rotation);
        QFETCH(QString, mode);
        QFETCH(QSize, image);
        QFETCH(bool, mirrorH);
        QFETCH(bool, mirrorV);
        QFETCH(QRectF, placed);

        const QTransform t = imageTransform(QSizeF(200, 100), image, rotation, mirrorH, mirrorV, mode);
        // mapRect gives the bounding rectangle of the transformed image, so this checks position
        // and size but not orientation: the mirrored row expects the same rectangle as the plain
        // one. Direction is checked in mirroringFlipsOneAxisEach.
        const QRectF mapped = t.mapRect(QRectF(QPointF(0, 0), QSizeF(image)));
        QVERIFY2(std::abs(mapped.left() - placed.left()) < 1e-9 && std::abs(mapped.top() - placed.top()) < 1e-9
                     && std::abs(mapped.width() - placed.width()) < 1e-9 && std::abs(mapped.height() - placed.height()) < 1e-9,
                 qPrintable(QStringLiteral("mapped to %1,%2 %3×%4").arg(mapped.left()).arg(mapped.top()).arg(mapped.width()).arg(mapped.height())));
        // The transform has to stay affine. A perspective part would make the scale vary across
        // the image.
        QCOMPARE(t.type() == QTransform::TxProject, false);
    }

    void fittingScalesFromTheCorner()
    {
        const QTransform t = imageTransform(QSizeF(200, 100), QSize(100, 50), 0, false, false, QStringLiteral("适应"));
        QCOMPARE(t.m11(), 2.0);
        QCOMPARE(t.m22(), 2.0);
        QCOMPARE(t.map(QPointF(0, 0)), QPointF(0, 0));
        QCOMPARE(t.map(QPointF(100, 50)), QPointF(200, 100));
        // Quarter turns are exact: no stray sine.
        const QTransform turned = imageTransform(QSizeF(200, 100), QSize(100, 50), 90, false, false, QStringLiteral("拉伸"));
        // QCOMPARE's tolerance for doubles is relative, so against 0.0 only an exact zero passes.
        // A cosine of 90° computed in radians leaves about 6e-17 and would fail here.
        QCOMPARE(turned.m11(), 0.0);
        QCOMPARE(turned.m22(), 0.0);
        // A positive rotation is clockwise on screen, so the image's top left corner ends at the
        // top right of the box.
        QCOMPARE(turned.map(QPointF(0, 0)), QPointF(200, 0));
    }

    void aNegativeTurnEqualsItsPositiveTwin()
    {
        const QSizeF box(200, 100);
        // QTransform's equality compares the elements exactly, so both angles must be reduced to
        // the same one before sine and cosine are taken. Results differing in the last bit would
        // fail, and the −30° pair is the one that exercises real sines.
        QCOMPARE(imageTransform(box, QSize(100, 50), -90, false, false, QStringLiteral("适应")),
                 imageTransform(box, QSize(100, 50), 270, false, false, QStringLiteral("适应")));
        QCOMPARE(imageTransform(box, QSize(100, 50), -30, true, false, QStringLiteral("拉伸")),
                 imageTransform(box, QSize(100, 50), 330, true, false, QStringLiteral("拉伸")));
    }

    void aSlantedImageFitsWholeAndTouchesTheBox()
    {
        // At 45° the 100×50 image has a bounding square of (100 + 50) × 0.7071 ≈ 106.07. The
        // height limits the scale to 100 / 106.07 ≈ 0.943, so the square fills the box from top to
        // bottom and is centred with about 50 free on either side.
        const QTransform t = imageTransform(QSizeF(200, 100), QSize(100, 50), 45, false, false, QStringLiteral("适应"));
        const QRectF mapped = t.mapRect(QRectF(0, 0, 100, 50));
        const double eps = 1e-9;
        QVERIFY(mapped.left() >= -eps && mapped.top() >= -eps && mapped.right() <= 200 + eps && mapped.bottom() <= 100 + eps);
        QVERIFY(std::abs(mapped.top()) < eps || std::abs(mapped.left()) < eps);
        QVERIFY(std::abs(mapped.center().x() - 100) < eps && std::abs(mapped.center().y() - 50) < eps);
    }

    void mirroringFlipsOneAxisEach()
    {
        const QSizeF box(200, 100);
        const QString fit = QStringLiteral("适应");
        const QTransform plain = imageTransform(box, QSize(100, 50), 0, false, false, fit);
        const QTransform h = imageTransform(box, QSize(100, 50), 0, true, false, fit);
        const QTransform v = imageTransform(box, QSize(100, 50), 0, false, true, fit);
        // Mirroring negates the scale of its own axis and leaves the other alone. The offset has
        // to change as well, or the flipped image would lie outside the box; the last check covers
        // that, since x = 0 must map to 200.
        QCOMPARE(h.m11(), -plain.m11());
        QCOMPARE(h.m22(), plain.m22());
        QCOMPARE(v.m11(), plain.m11());
        QCOMPARE(v.m22(), -plain.m22());
        // The mirrored image's left edge lands on the right.
        QCOMPARE(h.map(QPointF(0, 0)), QPointF(200, 0));
    }

    void anEmptyImageOrBoxDrawsNothing()
    {
        // With a zero width or an empty box, a plain size ratio would divide by zero. The result
        // must instead be finite and collapse everything to zero width, because an infinite or NaN
        // matrix would reach the painter.
        for (const QTransform &t : {imageTransform(QSizeF(200, 100), QSize(0, 50), 0, false, false, QStringLiteral("适应")),
                                    imageTransform(QSizeF(0, 0), QSize(10, 10), 0, false, false, QStringLiteral("拉伸"))}) {
            QVERIFY(std::isfinite(t.m11()) && std::isfinite(t.dx()) && std::isfinite(t.dy()));
            QCOMPARE(t.mapRect(QRectF(0, 0, 10, 10)).width(), 0.0);
        }
    }

    // ---- Gauge ----

    void theValueArcSpansItsShareOfTheDial_data()
    {
        // Spans are in sixteenths of a degree, the unit of QPainter's arcs, and negative means
        // clockwise. The full dial sweeps 270°, which is 4320, so half the scale gives −2160.
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("minimum");
        QTest::addColumn<double>("maximum");
        QTest::addColumn<int>("span");

        QTest::newRow("half") << 50.0 << 0.0 << 100.0 << -2160;
        QTest::newRow("below the scale") << -5.0 << 0.0 << 100.0 << 0;
        QTest::newRow("above the scale") << 150.0 << 0.0 << 100.0 << -4320;
        // A maximum equal to or below the minimum leaves no scale to take a share of, so the
        // fraction has to be 0 rather than the result of a division by zero or by a negative
        // length.
        QTest::newRow("empty scale") << 5.0 << 10.0 << 10.0 << 0;
        QTest::newRow("reversed scale") << 5.0 << 10.0 << 0.0 << 0;
        QTest::newRow("an eighth") << 1.0 << 0.0 << 8.0 << -540;
        // 0.1 / 7 × 4320 ≈ 61.71. The fraction is cut off, not rounded, so the span is −61 and not
        // −62.
        QTest::newRow("truncated toward zero") << 0.1 << 0.0 << 7.0 << -61;
        QTest::newRow("not a number") << std::nan("") << 0.0 << 100.0 << 0;
    }
    void theValueArcSpansItsShareOfTheDial()
    {
        QFETCH(double, value);
        QFETCH(double, minimum);
        QFETCH(double, maximum);
        QFETCH(int, span);
        QCOMPARE(gaugeValueSpan(gaugeFraction(value, minimum, maximum)), span);
    }

    void theTrackHasTheThemesColour_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("track");
        QTest::newRow("light") << false << QColor(0, 0, 0, 22);
        QTest::newRow("dark") << true << QColor(255, 255, 255, 30);
    }
    void theTrackHasTheThemesColour()
    {
        QFETCH(bool, dark);
        QFETCH(QColor, track);
        setKitTheme(dark);
        // A value equal to the minimum gives an arc of zero length, so the bare track shows at the
        // top of the dial.
        auto gauge = buildSizedWidget<GaugeWidget>("GaugeMeter", QJsonObject{{"value", 0}}, QSize(180, 180));
        QVERIFY(gauge);
        // The top of the dial, far from the value text and the ends of the track.
        const QColor top = dialPixel(gauge.get(), 90);
        QVERIFY2(sameColour(top, track), qPrintable(top.name(QColor::HexArgb)));
        // The value arc covers the track up to its value, in the accent colour without ranges.
        gauge->applyBoundValue(100, BindingEntry());
        // Compared with accentColor() and not kAccent, because the row may run in the dark theme,
        // where the accent in use need not be the one set in init().
        QVERIFY(sameColour(dialPixel(gauge.get(), 90), accentColor()));
    }

    void theArcTakesTheRangeColourUntilTheReadingFails()
    {
        // The scale starts at 225° and runs clockwise through 270°. The value 50 covers 135° and
        // ends at the top, while the sampled point at 180° is 45° in, which any value above about
        // 16.7 covers.
        auto gauge = buildSizedWidget<GaugeWidget>("GaugeMeter", QJsonObject{{"colorRanges", greenBelow30ThenRed()}, {"value", 50}}, QSize(180, 180));
        QVERIFY(gauge);
        // 50 reaches the top of the dial; the left side is well inside the arc.
        QVERIFY(sameColour(dialPixel(gauge.get(), 180), kGaugeRed));
        QCOMPARE(gauge->valueText(), QStringLiteral("50.0"));
        QVERIFY(!gauge->isDimmed());

        // A text that is not a number makes the reading invalid when ranges are set. The last
        // number is kept, so the arc holds its length, but it turns grey and the text becomes a
        // dash, so an old number does not look current.
        gauge->applyBoundValue(QStringLiteral("offline"), BindingEntry());
        QCOMPARE(gauge->value(), 50.0);
        QVERIFY(!gauge->isValueValid());
        QVERIFY(gauge->isDimmed());
        QCOMPARE(gauge->valueText(), QStringLiteral("—"));
        const QColor dimmed = dialPixel(gauge.get(), 180);
        QVERIFY2(dimmed.red() == dimmed.green() && dimmed.green() == dimmed.blue(), qPrintable(dimmed.name(QColor::HexArgb)));

        // A number brings the colour back; apply() starts again from the property.
        // 10 reaches 27° into the dial.
        gauge->applyBoundValue(10, BindingEntry());
        // The 27° covered by 10 run from 225° down to 198°, so this samples at 215°; the 180° used
        // above would show only the track.
        QVERIFY(sameColour(dialPixel(gauge.get(), 215), kGaugeGreen));
        gauge->setProperties(QJsonObject{{"colorRanges", greenBelow30ThenRed()}, {"value", 70}});
        QCOMPARE(gauge->value(), 70.0);
        QVERIFY(gauge->isValueValid());
    }

    void withoutRangesATextKeepsTheLastNumberUndimmed()
    {
        auto gauge = buildSizedWidget<GaugeWidget>("GaugeMeter", QJsonObject{{"value", 12}}, QSize(180, 180));
        QVERIFY(gauge);
        // Without ranges neither a text nor a NaN counts as a failed reading: the last number, its
        // text and its colour all stay. This is the counterpart of the test above, where ranges
        // make the same input dim the dial.
        gauge->applyBoundValue(42.34, BindingEntry());
        gauge->applyBoundValue(QStringLiteral("n/a"), BindingEntry());
        gauge->applyBoundValue(std::nan(""), BindingEntry());
        QCOMPARE(gauge->value(), 42.34);
        QVERIFY(!gauge->isDimmed());
        QCOMPARE(gauge->valueText(), QStringLiteral("42.3"));
    }

    void waitingAndExpiredReadingsAreDimmed_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("dimmed");
        QTest::newRow("unbound") << int(Status::Unbound) << false;
        QTest::newRow("waiting") << int(Status::Waiting) << true;
        QTest::newRow("live") << int(Status::Live) << false;
        QTest::newRow("expired") << int(Status::Expired) << true;
    }
    void waitingAndExpiredReadingsAreDimmed()
    {
        QFETCH(int, status);
        QFETCH(bool, dimmed);
        // 80 covers 216° of the dial, so the point at 180° lies on the arc in each row and differs
        // only by dimming.
        auto gauge = buildSizedWidget<GaugeWidget>("GaugeMeter", QJsonObject{{"value", 80}}, QSize(180, 180));
        QVERIFY(gauge);
        gauge->setBindingStatus(Status(status));
        QCOMPARE(gauge->isDimmed(), dimmed);
        const QColor arc = dialPixel(gauge.get(), 180);
        // This checks both directions: undimmed must show the accent, and dimmed must not.
        QCOMPARE(sameColour(arc, kAccent), !dimmed);
    }

    void aTextRoundedAcrossAThresholdShowsTheFullValue()
    {
        auto gauge = buildSizedWidget<GaugeWidget>("GaugeMeter", QJsonObject{{"colorRanges", greenBelow30ThenRed()}}, QSize(180, 180));
        QVERIFY(gauge);
        // One decimal would turn 29.96 into "30.0", a number from the red range on a reading that
        // is still in the green one. The text therefore shows the full value when rounding would
        // cross a bound; 30 itself keeps the usual single decimal.
        gauge->applyBoundValue(29.96, BindingEntry());
        QCOMPARE(gauge->valueText(), QStringLiteral("29.96"));
        gauge->applyBoundValue(30, BindingEntry());
        QCOMPARE(gauge->valueText(), QStringLiteral("30.0"));
    }

    void ticksMarkTheRangeBoundsInsideTheScale()
    {
        // A bound at 50 on a 0 to 100 dial: a tick at the top, just inside the track.
        const QJsonArray ranges{QJsonObject{{"color", kGaugeGreen.name()}}, QJsonObject{{"min", 50}, {"color", kGaugeRed.name()}}};
        auto gauge = buildSizedWidget<GaugeWidget>("GaugeMeter", QJsonObject{{"colorRanges", ranges}, {"value", 0}}, QSize(180, 180));
        QVERIFY(gauge);
        const int side = 180;
        // With a side of 180, the inner edge of the track has radius 79.57 − 6.43 ≈ 73.14. A point
        // 1.5 px further in lies at y = 94 − 71.64 = 22.36, so pixel (90, 22) is read, outside the
        // track's own stroke.
        const double pen = std::max(side / 14.0, 6.0);
        const double d = side - pen - 8;
        const double r = d / 2 - pen / 2;
        const QPoint tick(90, int(std::floor(94 - (r - 1.5))));
        // The limit of 60 lies well above the light track's alpha of 22, so a stray edge of the
        // track cannot pass for a tick.
        QVERIFY(rendered(gauge.get()).pixelColor(tick).alpha() > 60);
        // An empty scale has no ticks.
        gauge->setProperties(QJsonObject{{"colorRanges", ranges}, {"value", 0}, {"minimum", 50}, {"maximum", 50}});
        QCOMPARE(rendered(gauge.get()).pixelColor(tick).alpha(), 0);
    }

    // ---- Progress bar ----

    void aBarWithoutRangesCutsTheReadingToAWholeNumber()
    {
        auto widget = buildSizedWidget<ProgressBarWidget>("ProgressBar", QJsonObject{{"value", 5}}, QSize(250, 20));
        QVERIFY(widget);
        // Without ranges the fraction is dropped in both numbers the bar holds, value() and val(),
        // and readings outside 0 to 100 are clamped to the nearer end.
        widget->applyBoundValue(12.7, BindingEntry());
        QCOMPARE(widget->bar()->value(), 12);
        QCOMPARE(widget->bar()->val(), 12.0);
        widget->applyBoundValue(500, BindingEntry());
        QCOMPARE(widget->bar()->value(), 100);
        widget->applyBoundValue(-3, BindingEntry());
        QCOMPARE(widget->bar()->value(), 0);
        // Not a whole number: the bar stays.
        widget->applyBoundValue(QStringLiteral("7.5"), BindingEntry());
        widget->applyBoundValue(QStringLiteral("abc"), BindingEntry());
        QCOMPARE(widget->bar()->value(), 0);
    }

    void aValuePropertyBeyondTheMaximumFillsTheBar()
    {
        auto widget = buildSizedWidget<ProgressBarWidget>("ProgressBar", QJsonObject{{"value", 30}, {"maximum", 100}}, QSize(250, 20));
        QVERIFY(widget);
        QCOMPARE(widget->bar()->value(), 30);
        widget->setProperties(QJsonObject{{"value", 150}, {"maximum", 100}});
        QCOMPARE(widget->bar()->value(), 100);
        QCOMPARE(widget->bar()->val(), 100.0);
        // A maximum below 1 is raised to 1. The value is clamped to the raised maximum, so 20
        // becomes 1; clamping to the given 0 would leave the bar empty.
        widget->setProperties(QJsonObject{{"value", 20}, {"maximum", 0}});
        QCOMPARE(widget->bar()->maximum(), 1);
        QCOMPARE(widget->bar()->value(), 1);
    }

    void aBarWithRangesPaintsTheExactReading()
    {
        auto widget = buildSizedWidget<ProgressBarWidget>("ProgressBar", QJsonObject{{"colorRanges", greenBelow30ThenRed()}, {"value", 5}}, QSize(250, 20));
        QVERIFY(widget);
        QCOMPARE(widget->bar()->lightBarColor(), kGaugeGreen);
        widget->applyBoundValue(12.7, BindingEntry());
        // With ranges, value() is rounded while val() keeps the exact reading. The 12.5 below
        // tells half-up rounding apart from cutting off or rounding to even, both of which give
        // 12.
        QCOMPARE(widget->bar()->value(), 13);
        QCOMPARE(widget->bar()->val(), 12.7);
        widget->applyBoundValue(12.5, BindingEntry());
        QCOMPARE(widget->bar()->value(), 13);
        // Clamped for the bar, coloured by the reading itself.
        widget->applyBoundValue(250.0, BindingEntry());
        QCOMPARE(widget->bar()->value(), 100);
        QCOMPARE(widget->bar()->val(), 100.0);
        QCOMPARE(widget->bar()->lightBarColor(), kGaugeRed);
        QCOMPARE(widget->bar()->darkBarColor(), kGaugeRed);
        // No number: the bar keeps its place and turns grey.
        widget->applyBoundValue(QStringLiteral("offline"), BindingEntry());
        QCOMPARE(widget->bar()->value(), 100);
        QCOMPARE(widget->bar()->lightBarColor(), QColor(0x80, 0x80, 0x80));
        QCOMPARE(widget->bar()->darkBarColor(), QColor(0xA0, 0xA0, 0xA0));
    }

    // Under ranges the colour carries a meaning, so an expired or waiting reading loses it. A
    // plain bar shows only the accent and keeps it when expired. The value 40 lies in the red
    // range.
    void anExpiredBarIsGreyOnlyUnderRanges_data()
    {
        QTest::addColumn<bool>("ranges");
        QTest::addColumn<int>("status");
        QTest::addColumn<QColor>("light");
        QTest::addColumn<QColor>("dark");
        const QColor grey(0x80, 0x80, 0x80);
        const QColor darkGrey(0xA0, 0xA0, 0xA0);
        QTest::newRow("ranges live") << true << int(Status::Live) << kGaugeRed << kGaugeRed;
        QTest::newRow("ranges expired") << true << int(Status::Expired) << grey << darkGrey;
        QTest::newRow("ranges waiting") << true << int(Status::Waiting) << grey << darkGrey;
        QTest::newRow("plain expired") << false << int(Status::Expired) << kAccent << kAccent;
        QTest::newRow("plain live") << false << int(Status::Live) << kAccent << kAccent;
    }
    void anExpiredBarIsGreyOnlyUnderRanges()
    {
        QFETCH(bool, ranges);
        QFETCH(int, status);
        QFETCH(QColor, light);
        QFETCH(QColor, dark);
        QJsonObject properties{{"value", 40}};
        if (ranges)
            properties.insert("colorRanges", greenBelow30ThenRed());
        auto widget = buildSizedWidget<ProgressBarWidget>("ProgressBar", properties, QSize(250, 20));
        QVERIFY(widget);
        widget->setBindingStatus(Status(status));
        // Compared through rgba(), since QColor's own equality also takes in the colour spec and
        // would separate two colours that look the same.
        QCOMPARE(widget->bar()->lightBarColor().rgba(), light.rgba());
        QCOMPARE(widget->bar()->darkBarColor().rgba(), dark.rgba());
    }

    void barTicksSitAboveTheBarAtTheBoundsInside()
    {
        // The bound at 25 gives a tick. The one at 200 lies beyond the bar's maximum of 100 and
        // must give none, so exactly one position is expected.
        const QJsonArray ranges{QJsonObject{{"color", kGaugeGreen.name()}}, QJsonObject{{"min", 25}, {"color", kGaugeRed.name()}},
                                QJsonObject{{"min", 200}, {"color", kGaugeGreen.name()}}};
        auto widget = buildSizedWidget<ProgressBarWidget>("ProgressBar", QJsonObject{{"colorRanges", ranges}, {"value", 0}}, QSize(250, 40));
        QVERIFY(widget);
        // Showing the widget makes its layout run. The bar's geometry is read directly below and
        // would otherwise not be settled yet.
        widget->show();
        QVERIFY(QTest::qWaitForWindowExposed(widget.get()));
        const QRect bar = widget->bar()->geometry();
        // The span is width − 1 so that the maximum falls on the bar's last pixel and not one past
        // it. A bar 250 px wide at x = 0 would have its tick at 249 × 0.25 = 62.25, so 62.
        const int x = int(std::lround(bar.x() + (bar.width() - 1) * 25.0 / 100));
        QCOMPARE(widget->tickPositions(), QList<int>{x});
        const int cy = (bar.top() + bar.bottom()) / 2;
        const QImage image = rendered(widget.get());
        const QColor mid = widget->palette().color(QPalette::Mid);
        // Four pixels above the middle of the bar there is the tick in the palette's Mid colour,
        // and three pixels to the right nothing at all, so the tick is a narrow mark.
        QCOMPARE(image.pixelColor(x, cy - 4).rgba(), mid.rgba());
        QCOMPARE(image.pixelColor(x + 3, cy - 4).alpha(), 0);
    }

    // ---- Progress ring ----

    void theRingKeepsSquareBesideItsCaption_data()
    {
        // In these rows the ring's side is the height less 36, but at least 40: 130 gives 94, 100
        // gives 64, and 60 would give 24 and is held at 40. Extra width, as in the 300×100 row,
        // does not enlarge it.
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("side");
        QTest::newRow("small keeps the minimum") << QSize(100, 60) << 40;
        QTest::newRow("catalogue size") << QSize(120, 130) << 94;
        QTest::newRow("wide") << QSize(300, 100) << 64;
    }
    void theRingKeepsSquareBesideItsCaption()
    {
        QFETCH(QSize, size);
        QFETCH(int, side);
        // Placed on a canvas as a project places it: its size is its own, not its layout's.
        QWidget canvas;
        canvas.resize(400, 300);
        // The canvas is the parent and deletes the widget, so it is held here by a plain pointer
        // and not through buildSizedWidget.
        auto *widget = dynamic_cast<ProgressRingWidget *>(
            buildHmiWidget(QStringLiteral("ProgressRingDisplay"), QJsonObject{{"label", "液位"}}, &canvas, {}));
        QVERIFY(widget);
        widget->resize(size);
        canvas.show();
        QVERIFY(QTest::qWaitForWindowExposed(&canvas));
        QCOMPARE(widget->ring()->size(), QSize(side, side));
        QCOMPARE(widget->findChild<LumoraQt::BodyLabel *>()->text(), QStringLiteral("液位"));
    }

    void theRingTakesWholeNumbersWithinItsRange()
    {
        auto widget = buildSizedWidget<ProgressRingWidget>("ProgressRingDisplay", QJsonObject{{"value", 10}, {"maximum", 0}}, QSize(120, 130));
        QVERIFY(widget);
        // As with the bar, a maximum of 0 is raised to 1 and the value 10 is then clamped to it.
        QCOMPARE(widget->ring()->maximum(), 1);
        QCOMPARE(widget->ring()->value(), 1);
        widget->setProperties(QJsonObject{{"value", 10}, {"maximum", 50}});
        QCOMPARE(widget->ring()->value(), 10);
        widget->applyBoundValue(70, BindingEntry());
        QCOMPARE(widget->ring()->value(), 50);
        // A text holding a whole number is accepted like a number, a fraction is cut off (12.9
        // gives 12), and a text that is no number leaves the ring where it was.
        widget->applyBoundValue(QStringLiteral("20"), BindingEntry());
        QCOMPARE(widget->ring()->value(), 20);
        widget->applyBoundValue(12.9, BindingEntry());
        QCOMPARE(widget->ring()->value(), 12);
        widget->applyBoundValue(QStringLiteral("x"), BindingEntry());
        QCOMPARE(widget->ring()->value(), 12);
    }

    // ---- Image ----

    void anImageLoadsRelativeToTheAssetFolder()
    {
        // The pump images are 100×50, 30×60 and later 40×40, so the size of the loaded image alone
        // tells which file was read.
        QTemporaryDir first;
        QTemporaryDir second;
        QVERIFY(first.isValid() && second.isValid());
        QVERIFY(QDir(first.path()).mkpath(QStringLiteral("img")));
        QVERIFY(QDir(second.path()).mkpath(QStringLiteral("img")));
        QVERIFY(writeImage(first.filePath(QStringLiteral("img/pump.png")), QSize(100, 50), kGaugeRed));
        QVERIFY(writeImage(second.filePath(QStringLiteral("img/pump.png")), QSize(30, 60), kGaugeGreen));

        auto widget = buildSizedWidget<ImageWidget>("ImageDisplay", QJsonObject{{"imagePath", "img/pump.png"}}, QSize(200, 100));
        QVERIFY(widget);
        // Setting the folder has to load the image again, since the relative path was given when
        // the widget was built, before any folder was known.
        widget->setAssetBaseDir(first.path());
        QCOMPARE(widget->image().size(), QSize(100, 50));
        // isHidden() reports an explicit hide. isVisible() would be false here in any case,
        // because the widget itself is not shown.
        QVERIFY(widget->placeholder()->isHidden());
        // Fitted: the red image fills the whole box.
        QImage image = rendered(widget.get());
        QCOMPARE(image.pixelColor(100, 50), kGaugeRed);
        QCOMPARE(image.pixelColor(2, 2), kGaugeRed);

        widget->setAssetBaseDir(second.path());
        QCOMPARE(widget->image().size(), QSize(30, 60));

        // The file changes under the same path: the next apply reads it anew.
        QVERIFY(writeImage(second.filePath(QStringLiteral("img/pump.png")), QSize(40, 40), kGaugeGreen));
        // The path is unchanged, so a widget that reloaded only on a new path would still hold the
        // 30×60 image.
        widget->setProperties(QJsonObject{{"imagePath", "img/pump.png"}, {"rotation", 90}});
        QCOMPARE(widget->image().size(), QSize(40, 40));

        // An absolute path ignores the asset folder.
        widget->setProperties(QJsonObject{{"imagePath", first.filePath(QStringLiteral("img/pump.png"))}});
        // The asset folder is still the second one, whose pump image is now 40×40; a size of
        // 100×50 proves that the first folder's file was read.
        QCOMPARE(widget->image().size(), QSize(100, 50));
    }

    void withoutAnImageTheFrameTellsWhy_data()
    {
        QTest::addColumn<QString>("language");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("notice");
        // A missing file and one that exists but cannot be decoded give the same notice, while an
        // empty path has its own, as nothing was chosen yet.
        QTest::newRow("missing file") << "zh_CN" << "img/none.png" << "无法加载图片";
        QTest::newRow("not an image") << "zh_CN" << "notes.txt" << "无法加载图片";
        QTest::newRow("no path") << "zh_CN" << "" << "未选择图片";
        QTest::newRow("missing file, English") << "en_US" << "img/none.png" << "Cannot load image";
        QTest::newRow("no path, English") << "en_US" << "" << "No image selected";
    }
    void withoutAnImageTheFrameTellsWhy()
    {
        QFETCH(QString, language);
        QFETCH(QString, path);
        QFETCH(QString, notice);
        // Opened before the widget is built and kept until the row ends, so the notice is made and
        // read in the row's language.
        LanguageScope scope(language);
        QTemporaryDir assets;
        QVERIFY(assets.isValid());
        QFile text(assets.filePath(QStringLiteral("notes.txt")));
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write("not a picture");
        // Closing flushes the buffered text to disk, so the widget finds a file with content that
        // is not an image.
        text.close();

        auto widget = buildSizedWidget<ImageWidget>("ImageDisplay", QJsonObject{{"imagePath", path}}, QSize(200, 150));
        QVERIFY(widget);
        widget->setAssetBaseDir(assets.path());
        QVERIFY(widget->image().isNull());
        QVERIFY(!widget->placeholder()->isHidden());
        QCOMPARE(widget->placeholder()->text(), notice);
        const QImage image = rendered(widget.get());
        QCOMPARE(image.pixelColor(100, 20), QColor(0xF5, 0xF5, 0xF5));
    }

    void turnedAndMirroredImagesLandWhereTheTransformSays()
    {
        QTemporaryDir assets;
        QVERIFY(assets.isValid());
        // Left half red, right half green.
        QImage halves(100, 50, QImage::Format_RGB32);
        halves.fill(kGaugeRed);
        // The painter is a temporary and ends with this statement, so the drawing is finished
        // before the image is saved.
        QPainter(&halves).fillRect(50, 0, 50, 50, kGaugeGreen);
        QVERIFY(halves.save(assets.filePath(QStringLiteral("halves.png"))));

        auto widget = buildSizedWidget<ImageWidget>("ImageDisplay", QJsonObject{{"imagePath", "halves.png"}, {"mirrorH", true}}, QSize(200, 100));
        QVERIFY(widget);
        widget->setAssetBaseDir(assets.path());
        QImage image = rendered(widget.get());
        // The image is doubled to fill the box, which puts the border between the halves at x =
        // 100. Mirrored, green lies to its left and red to its right.
        QCOMPARE(image.pixelColor(20, 50), kGaugeGreen);
        QCOMPARE(image.pixelColor(180, 50), kGaugeRed);

        // A quarter turn clockwise: the left half goes to the top.
        widget->setProperties(QJsonObject{{"imagePath", "halves.png"}, {"rotation", 90}});
        image = rendered(widget.get());
        QCOMPARE(image.pixelColor(100, 20), kGaugeRed);
        QCOMPARE(image.pixelColor(100, 80), kGaugeGreen);
        QCOMPARE(image.pixelColor(20, 50).alpha(), 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output is included at the end,
// where the full class definition is already known.
TMSL_TEST_MAIN(TstGaugeWidgets)
#include "tst_gauge_widgets.moc"
