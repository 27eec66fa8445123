#include "widgets/charts/exact_raster.h"

#include <QColor>
#include <QImage>
#include <QLineF>
#include <QPaintEngine>
#include <QPainter>
#include <QRgba64>

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

namespace tmsl {

namespace {

// The raster engine's product of a premultiplied pixel and a coverage of 0 to 255.
quint32 byteMul(quint32 pixel, quint32 coverage)
{
    quint64 t = ((quint64(pixel) | (quint64(pixel) << 24)) & 0x00ff00ff00ff00ffULL) * coverage;
    t = (t + ((t >> 8) & 0x00ff00ff00ff00ffULL) + 0x0080008000800080ULL) >> 8;
    t &= 0x00ff00ff00ff00ffULL;
    return quint32(t) | quint32(t >> 24);
}

// One stretch of the line's pixels that share a coverage.
struct Run {
    QRect rect;
    int coverage = 0;
};

// The stroker's walk along a line of 26.6 fixed-point ends [from, to] on one axis, at `across` on
// the other: its pixel pair across the line, the first and the last step covered as far as the
// line's ends reach into them. Square caps lengthen the line by half a pixel at each end.
int axisRuns(int from, int to, int across, bool horizontal, std::array<Run, 6> &runs)
{
    if (from > to)
        std::swap(from, to);
    from -= 32;
    to += 32;
    const int position = (across - 32) * (1 << 10); // 16.16
    const int alpha = quint8(position >> 8);
    const int near = position >> 16;
    const int first = from >> 6;
    const int last = to >> 6;
    const int startShare = first == last ? to - from : 64 - (from & 63);
    const int endShare = first == last ? 0 : (to & 63);
    int count = 0;
    const auto add = [&](int step, int length, int offset, int coverage) {
        if (coverage <= 0 || length <= 0)
            return;
        const int cross = near + offset;
        runs[size_t(count++)] = Run{horizontal ? QRect(step, cross, length, 1) : QRect(cross, step, 1, length), coverage};
    };
    add(first, 1, 0, (255 - alpha) * startShare >> 6);
    add(first, 1, 1, alpha * startShare >> 6);
    add(first + 1, last - first - 1, 0, 255 - alpha);
    add(first + 1, last - first - 1, 1, alpha);
    if (endShare != 0 && last > first) {
        add(last, 1, 0, (255 - alpha) * endShare >> 6);
        add(last, 1, 1, alpha * endShare >> 6);
    }
    return count;
}

// The rasterizer's 16.16 fixed point.
constexpr int q16One = 1 << 16;
int toQ16(double value)
{
    return int(std::clamp(value, -32768.0, 32767.0) * 65536.);
}
bool sameInQ16(double a, double b)
{
    return int((b - a) * 65536.) == 0;
}

// Blends a run of one row of premultiplied pixels with color at coverage, as the engine's solid
// source-over fill does.
void blendRun(quint32 *pixels, int length, quint32 color, int coverage)
{
    const quint32 source = coverage == 255 ? color : byteMul(color, quint32(coverage));
    const quint32 keep = 255 - (source >> 24);
    if (keep == 0) {
        std::fill(pixels, pixels + length, source);
        return;
    }
    for (int n = 0; n < length; ++n)
        pixels[n] = source + byteMul(pixels[n], keep);
}

// One rectangle as the engine fills it antialiased: as a horizontal line through its middle,
// that the rasterizer turns into a vertical one, whose columns and rows it covers in 16.16
// fixed point. Every step in the engine's own order and precision, so the coverages match.
// pixels holds size's rows of stride pixels each.
void fillRectExactly(quint32 *pixels, qsizetype stride, const QSize &size, const QPoint &origin, const QPointF &shift,
                     const QRectF &rect, quint32 color)
{
    const double x1 = rect.x();
    const double y1 = rect.y();
    const QRectF r = QRectF(x1, y1, (x1 + rect.width()) - x1, (y1 + rect.height()) - y1).normalized();
    if (r.isEmpty())
        return;
    QPointF pa = (r.topLeft() + r.bottomLeft()) * 0.5f + shift;
    QPointF pb = (r.topRight() + r.bottomRight()) * 0.5f + shift;
    double width = r.height() / r.width();
    if (pa == pb || !(width > 0.0))
        return;
    if (sameInQ16(pa.y(), pb.y())) {
        const double x = (pa.x() + pb.x()) * 0.5f;
        const double dx = std::abs(pb.x() - pa.x()) * 0.5f;
        const double y = pa.y();
        const double dy = width * dx;
        pa = QPointF(x, y - dy);
        pb = QPointF(x, y + dy);
        width = 1 / width;
    }
    if (!sameInQ16(pa.x(), pb.x()))
        return;
    if (pa.y() > pb.y())
        std::swap(pa, pb);
    const double halfWidth = 0.5f * width * (pb.y() - pa.y());
    const double left = pa.x() - halfWidth;
    const double right = pa.x() + halfWidth;
    if (sameInQ16(left, right) || sameInQ16(pa.y(), pb.y()))
        return;
    const int iLeft = int(left);
    const int iRight = int(right);
    const int leftWidth = (iLeft + 1) * q16One - toQ16(left);
    const int rightWidth = toQ16(right) - iRight * q16One;
    std::array<int, 3> coverage{};
    std::array<int, 3> xs{};
    std::array<int, 3> lengths{};
    int count = 1;
    xs[0] = iLeft;
    lengths[0] = 1;
    if (iLeft == iRight) {
        coverage[0] = (leftWidth + rightWidth - q16One) * 255;
    } else {
        coverage[0] = leftWidth * 255;
        if (leftWidth == q16One) {
            lengths[0] = iRight - iLeft;
        } else if (iRight - iLeft > 1) {
            coverage[1] = 255 * q16One;
            xs[1] = iLeft + 1;
            lengths[1] = iRight - iLeft - 1;
            ++count;
        }
        if (rightWidth != 0) {
            coverage[size_t(count)] = rightWidth * 255;
            xs[size_t(count)] = iRight;
            lengths[size_t(count)] = 1;
            ++count;
        }
    }
    const int top = toQ16(pa.y());
    const int bottom = toQ16(pb.y());
    for (int rowStart = int(pa.y()) * q16One; rowStart <= int(pb.y()) * q16One; rowStart += q16One) {
        const int rowHeight = std::min(rowStart + q16One, bottom) - std::max(rowStart, top);
        const int y = (rowStart >> 16) - origin.y();
        if (y < 0 || y >= size.height())
            continue;
        quint32 *row = pixels + y * stride;
        for (int n = 0; n < count; ++n) {
            const int rowCoverage = int((qint64(rowHeight) * coverage[size_t(n)]) >> 16) >> 16;
            const int from = std::max(xs[size_t(n)] - origin.x(), 0);
            const int to = std::min(xs[size_t(n)] + lengths[size_t(n)] - origin.x(), size.width());
            if (rowCoverage > 0 && from < to)
                blendRun(row + from, to - from, color, rowCoverage);
        }
    }
}

} // namespace

bool exactRasterTarget(QPainter *painter, QPointF *shift, QSize *deviceSize)
{
    QPaintEngine *engine = painter->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster || !engine->paintDevice()
        || engine->paintDevice()->devType() != QInternal::Image)
        return false;
    const auto *image = static_cast<const QImage *>(engine->paintDevice());
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return false;
    if (!painter->testRenderHint(QPainter::Antialiasing) || painter->opacity() != 1.0
        || painter->compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QTransform transform = painter->deviceTransform();
    if (transform.type() > QTransform::TxTranslate || transform.dx() != std::trunc(transform.dx())
        || transform.dy() != std::trunc(transform.dy()))
        return false;
    *shift = QPointF(transform.dx(), transform.dy());
    *deviceSize = image->size();
    return true;
}

void drawAxisLine(QPainter *painter, const QLineF &line, const QColor &color)
{
    QPointF shift;
    QSize deviceSize;
    std::array<Run, 6> runs;
    int count = 0;
    if (exactRasterTarget(painter, &shift, &deviceSize)) {
        const QPointF a = line.p1() + shift;
        const QPointF b = line.p2() + shift;
        // Within the device the stroker does not cut the line, which would move its ends.
        const auto inside = [&deviceSize](const QPointF &p) {
            return p.x() >= 0.0 && p.y() >= 0.0 && p.x() <= deviceSize.width() - 1.0 && p.y() <= deviceSize.height() - 1.0;
        };
        if (inside(a) && inside(b)) {
            const int ax = int(a.x() * 64.0);
            const int ay = int(a.y() * 64.0);
            const int bx = int(b.x() * 64.0);
            const int by = int(b.y() * 64.0);
            if (ay == by && std::abs(bx - ax) >= 64)
                count = axisRuns(ax, bx, ay, true, runs);
            else if (ax == bx && std::abs(by - ay) >= 64)
                count = axisRuns(ay, by, ax, false, runs);
            else
                count = -1;
        } else {
            count = -1;
        }
    } else {
        count = -1;
    }
    // The stroker blends each pixel with the pen's colour times its coverage; a fill blends its
    // own colour, which must premultiply to that very product.
    const quint32 premultiplied = qPremultiply(color.rgba64()).toArgb32();
    std::array<QColor, 6> fills;
    for (int n = 0; n < count; ++n) {
        const quint32 product = byteMul(premultiplied, quint32(runs[size_t(n)].coverage));
        fills[size_t(n)] = QColor::fromRgba(qUnpremultiply(product));
        if (qPremultiply(fills[size_t(n)].rgba64()).toArgb32() != product) {
            count = -1;
            break;
        }
    }
    if (count < 0) {
        const QPen pen = painter->pen();
        painter->setPen(QPen(color, 1.0));
        painter->drawLine(line);
        painter->setPen(pen);
        return;
    }
    // Whole pixels: unantialiased fills skip the rasterizer.
    painter->setRenderHint(QPainter::Antialiasing, false);
    for (int n = 0; n < count; ++n)
        painter->fillRect(runs[size_t(n)].rect.translated(-shift.toPoint()), fills[size_t(n)]);
    painter->setRenderHint(QPainter::Antialiasing, true);
}

void fillRectsExactly(QImage *image, const QPoint &origin, const QPointF &shift, const QRectF *rects,
                      qsizetype count, const QColor &color)
{
    if (image->format() != QImage::Format_ARGB32_Premultiplied && image->format() != QImage::Format_RGB32)
        return;
    const quint32 premultiplied = qPremultiply(color.rgba64()).toArgb32();
    auto *pixels = reinterpret_cast<quint32 *>(image->bits());
    const qsizetype stride = image->bytesPerLine() / 4;
    for (qsizetype n = 0; n < count; ++n)
        fillRectExactly(pixels, stride, image->size(), origin, shift, rects[n], premultiplied);
}

} // namespace tmsl
