// The acrylic blur: gaussianBlur at the acrylic menus' radius 35 on a 320 x 420 picture (a menu's
// size), in pixels per second, beside Qt's own QGraphicsBlurEffect rendering the same picture at
// the same radius, and with the brush's down-scale to half size, its means of staying within
// the 16 ms of a menu opening.
#include "kit/acrylic/acrylic_brush.h"

#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

using namespace LumoraQt;

namespace {

constexpr int blurBenchRadius = 35;

// A busy picture: gradients and stripes, so the blur has edges to smooth.
QImage blurBenchPicture()
{
    QImage image(320, 420, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor((x * 7) % 256, (y * 3) % 256, ((x / 16 + y / 16) % 2) * 255));
    return image;
}

void blurBenchReport(benchmark::State &state, const QSize &size)
{
    state.counters["Mpix/s"] = benchmark::Counter(double(state.iterations()) * size.width() * size.height() / 1e6,
                                                  benchmark::Counter::kIsRate);
}

void BM_GaussianBlur(benchmark::State &state)
{
    const QImage picture = blurBenchPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(gaussianBlur(picture, blurBenchRadius));
    blurBenchReport(state, picture.size());
}
BENCHMARK(BM_GaussianBlur)->Unit(benchmark::kMillisecond);

void BM_GaussianBlurHalfSize(benchmark::State &state)
{
    const QImage picture = blurBenchPicture();
    for (auto _ : state)
        benchmark::DoNotOptimize(gaussianBlur(picture, blurBenchRadius, 1.0, QSize(160, 210)));
    blurBenchReport(state, picture.size());
}
BENCHMARK(BM_GaussianBlurHalfSize)->Unit(benchmark::kMillisecond);

void BM_GraphicsBlurEffect(benchmark::State &state)
{
    const QImage picture = blurBenchPicture();
    QGraphicsScene scene;
    auto *item = scene.addPixmap(QPixmap::fromImage(picture));
    auto *effect = new QGraphicsBlurEffect;
    effect->setBlurRadius(blurBenchRadius);
    effect->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(effect);
    const QRectF area(0, 0, picture.width(), picture.height());
    QImage target(picture.size(), QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&target);
        scene.render(&painter, area, area);
        painter.end();
        benchmark::DoNotOptimize(target.constBits());
    }
    blurBenchReport(state, picture.size());
}
BENCHMARK(BM_GraphicsBlurEffect)->Unit(benchmark::kMillisecond);

} // namespace
